/*
 * Drives the menu and workshop scenes and checks when the player record is read, changed and
 * written. The record is loaded at the first menu start and stays in one manager across scene
 * changes; cash changes stay in memory until a pause or quit in the workshop, or an explicit save,
 * writes the file. The later tests watch the order of file writes, because the cash can also be
 * committed to the settings, and that commit corrects a lagging record at the next start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/io/AsideFiles.h"
#include "engine/io/AtomicFile.h"
#include "game/persistence/SerializationManager.h"
#include "game/shell/ShellFixture.h"

using game::MainMenu;
using game::PlayerData;
using game::PlayerDataManager;
using game::SerializationManager;

using engine::Quaternion;
using engine::Vector3;

namespace {

class PlayerDataTest : public shelltest::Shell {
 protected:
  std::string File() { return SerializationManager::FilePath(engine_, "Player"); }
  bool FileExists() { return std::filesystem::exists(File()); }
  std::string Bytes() {
    std::ifstream in(File(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Writes past the save code, so no backup is made and the old content is not examined; this is
  // how damage is planted.
  void Put(const std::string& bytes) {
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
  }
  // Goes through the real load. A missing record fails the test but still yields a default one, so
  // the caller's later checks run without dereferencing an empty optional.
  PlayerData Saved() {
    auto saved = SerializationManager::Load<PlayerData>(engine_, "Player");
    EXPECT_TRUE(saved);
    return saved.value_or(PlayerData{});
  }
  // The name differs from the fresh record's "Enter Name", so a loaded record can be told from
  // defaults even when the cash is 2500.
  void SaveRecord(int cash) {
    PlayerData old;
    old.playerCash = cash;
    old.playerName = "Ana";
    ASSERT_TRUE(SerializationManager::Save(engine_, old, "Player"));
  }
};

TEST_F(PlayerDataTest, FirstStartGivesAFreshRecordAndTheMenuShowsIt) {
  StartMenu();
  const PlayerData& r = data().playerData;
  EXPECT_EQ(r.playerName, "Enter Name");
  EXPECT_EQ(r.playerCash, 2500);
  EXPECT_EQ(r.playerOrderRecieveCount, 0);
  EXPECT_EQ(r.playerPosition, Vector3());
  EXPECT_EQ(r.playerRotation, Quaternion::identity());
  EXPECT_EQ(CashLabel(), "2500");
  EXPECT_FALSE(FileExists()) << "nothing is written until the workshop is left in the background";
}

TEST_F(PlayerDataTest, RecordIsLoadedOnceForTheWholeRun) {
  SaveRecord(900);
  StartMenu();
  EXPECT_EQ(data().playerData.playerCash, 900);
  EXPECT_EQ(data().playerData.playerName, "Ana");
  PlayerDataManager* first = PlayerDataManager::instance.get();

  SaveRecord(1);  // the file changes behind the game's back
  GoToWorkshop();
  StartMenu();  // a new copy of the manager comes with the menu scene, and goes
  EXPECT_EQ(PlayerDataManager::instance.get(), first);
  EXPECT_EQ(data().playerData.playerCash, 900);
  EXPECT_EQ(engine_.FindObjectsOfType<PlayerDataManager>().size(), 1u);
}

TEST_F(PlayerDataTest, BackgroundInTheWorkshopSavesTheRecordWithThePose) {
  StartMenu();
  data().UpdateCash(150);
  GoToWorkshop();
  engine::GameObject* body = engine_.Find("player");
  // The body is moved after the scene is up, so the saved pose can only match if it is taken from
  // the live transform at the pause.
  body->transform().SetPositionAndRotation({4, 1.5f, -2}, Quaternion::Euler(0, 75, 0));
  engine_.log().ClearCapture();

  engine_.Pause(true);
  ASSERT_TRUE(FileExists());
  PlayerData saved = Saved();
  EXPECT_EQ(saved.playerCash, 2650);
  EXPECT_EQ(saved.playerPosition, body->transform().position());
  EXPECT_EQ(saved.playerRotation, body->transform().rotation());
  EXPECT_TRUE(engine_.log().ContainsSubstring("Saved Files Path: "));

  // Bringing the game back writes nothing; what was earned before the background survives a
  // kill from the menu.
  std::filesystem::remove(File());
  engine_.Pause(false);
  EXPECT_FALSE(FileExists());
}

TEST_F(PlayerDataTest, QuitInTheWorkshopSaves) {
  StartMenu();
  GoToWorkshop();
  data().UpdateCash(-100);
  engine_.Quit();
  EXPECT_EQ(Saved().playerCash, 2400);
}

TEST_F(PlayerDataTest, BackgroundOrQuitInTheMenuWritesNothing) {
  StartMenu();
  data().UpdateCash(500);
  engine_.Pause(true);
  engine_.Pause(false);
  engine_.Quit();
  EXPECT_FALSE(FileExists());
}

// Each press adds 100, so three take 2500 to 2800. The file keeps 2500 through the pause in the
// menu and through the scene change itself.
TEST_F(PlayerDataTest, TestCashReachesTheFileOnlyAtTheNextBackgroundInTheWorkshop) {
  SaveRecord(2500);
  StartMenu();
  for (int i = 0; i < 3; ++i) MainMenu::instance->TestCashButton();
  EXPECT_EQ(CashLabel(), "2800");
  engine_.Pause(true);
  engine_.Pause(false);
  EXPECT_EQ(Saved().playerCash, 2500);
  GoToWorkshop();
  EXPECT_EQ(Saved().playerCash, 2500);
  engine_.Pause(true);
  EXPECT_EQ(Saved().playerCash, 2800);
}

TEST_F(PlayerDataTest, UnreadableFileGivesAFreshRecordAndIsMovedAside) {
  Put("not an object stream at all");
  std::string before = Bytes();
  StartMenu();
  EXPECT_TRUE(engine_.log().Contains("Failed to load Data"));
  EXPECT_EQ(data().playerData.playerCash, 2500);
  // Kept byte for byte under a name that says so, before any save can replace it.
  auto aside = asidefiles::DamagedCopiesOf(File());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(asidefiles::Slurp(aside[0]), before);
  EXPECT_FALSE(FileExists());
  EXPECT_TRUE(engine_.log().ContainsSubstring("moved to " + aside[0] + "; starting from defaults"));
  // The next save in the workshop writes a good record in its place.
  GoToWorkshop();
  engine_.Pause(true);
  EXPECT_EQ(Saved().playerCash, 2500);
  EXPECT_EQ(asidefiles::Slurp(aside[0]), before);
}

// The second save turns the 4100 record into the backup. Cutting 7 bytes off the 4300 file makes
// it unreadable, and falling back to 4100 counts as a successful load, without the failure
// message.
TEST_F(PlayerDataTest, DamagedFileGivesThePreviousSave) {
  SaveRecord(4100);
  SaveRecord(4300);
  std::string good = Bytes();
  Put(good.substr(0, good.size() - 7));
  StartMenu();
  EXPECT_EQ(data().playerData.playerCash, 4100) << "the version before the damaged one";
  EXPECT_FALSE(engine_.log().Contains("Failed to load Data"));
  EXPECT_TRUE(engine_.log().ContainsSubstring("starting from its backup " + File() + ".bak"));
  ASSERT_EQ(asidefiles::DamagedCopiesOf(File()).size(), 1u);
}

TEST_F(PlayerDataTest, CashMayGoNegativeButNeverWrapsAround) {
  StartMenu();
  data().UpdateCash(-3000);
  EXPECT_EQ(data().playerData.playerCash, -500);

  // The sum is clamped to the 32-bit range: kMax - 10 + 100 would pass the top by 90 and stops at
  // kMax, and kMin + 10 - 100 stops at kMin. Plain int addition would overflow, which is undefined
  // in C++.
  constexpr int kMax = std::numeric_limits<std::int32_t>::max();
  constexpr int kMin = std::numeric_limits<std::int32_t>::min();
  data().playerData.playerCash = kMax - 10;
  data().UpdateCash(100);
  EXPECT_EQ(data().playerData.playerCash, kMax);
  EXPECT_TRUE(engine_.log().ContainsSubstring("is out of range"));
  data().playerData.playerCash = kMin + 10;
  data().UpdateCash(-100);
  EXPECT_EQ(data().playerData.playerCash, kMin);
}

}  // namespace

namespace {

// Paths in the order they were written, at namespace scope so that the captureless observer can
// reach them.
std::vector<std::string> writes;

// The observer is set through a static call and outlives the fixture, so TearDown removes it to
// keep later tests from being recorded.
class PlayerSavePoint : public PlayerDataTest {
 protected:
  void SetUp() override {
    writes.clear();
    engine::AtomicFile::SetWriteObserver([](const std::string& path) { writes.push_back(path); });
  }
  void TearDown() override { engine::AtomicFile::SetWriteObserver(nullptr); }
};

// The settings hold the committed cash before the record is written, so that a kill between the
// two writes leaves the commit, which the next start takes.
TEST_F(PlayerSavePoint, TheCashIsCommittedInTheSettingsBeforeTheRecordIsWritten) {
  StartMenu();
  data().UpdateCash(-300);
  // Drops whatever the start wrote, leaving only the writes of SavePlayerData.
  writes.clear();
  data().SavePlayerData();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], engine_.settings().filePath());
  EXPECT_EQ(writes[1], File());
  EXPECT_EQ(engine_.settings().GetInt(PlayerDataManager::kCashOnFileKey), 2200);
  EXPECT_EQ(Saved().playerCash, 2200);
}

// Settings of an earlier build stay as they are until a lasting change commits a cash; from
// then on the background save keeps the commit in step with the record.
TEST_F(PlayerSavePoint, BackgroundSavesKeepTheCommitInStepOnceThereIsOne) {
  // The first pause writes the record but creates no key. SavePlayerData creates it, and the
  // second pause then brings both to 2500 + 100 = 2600.
  StartMenu();
  GoToWorkshop();
  engine_.Pause(true);
  EXPECT_FALSE(engine_.settings().HasKey(PlayerDataManager::kCashOnFileKey));
  engine_.Pause(false);
  data().SavePlayerData();
  data().UpdateCash(100);
  engine_.Pause(true);
  EXPECT_EQ(engine_.settings().GetInt(PlayerDataManager::kCashOnFileKey), 2600);
  EXPECT_EQ(Saved().playerCash, 2600);
}

// Where the two differ the commit wins: 2880 replaces the loaded 2500, and the mended record
// reaches the disk during the start, without a pause.
TEST_F(PlayerSavePoint, ARecordThatLagsBehindTheCommitIsMendedAtTheStart) {
  SaveRecord(2500);
  engine_.settings().SetInt(PlayerDataManager::kCashOnFileKey, 2880);
  ASSERT_TRUE(engine_.settings().Save());
  StartMenu();
  EXPECT_EQ(data().playerData.playerCash, 2880);
  EXPECT_EQ(data().playerData.playerName, "Ana") << "only the cash is taken from the commit";
  EXPECT_TRUE(engine_.log().ContainsSubstring("the committed cash is restored"));
  EXPECT_EQ(Saved().playerCash, 2880) << "and the record is written again";
}

// Equal values need no repair, so the start must not write the player file. The list is cleared
// after the setup saves, which would otherwise show up in it.
TEST_F(PlayerSavePoint, ARecordInStepWithTheCommitLoadsAsItIs) {
  SaveRecord(2700);
  engine_.settings().SetInt(PlayerDataManager::kCashOnFileKey, 2700);
  ASSERT_TRUE(engine_.settings().Save());
  writes.clear();
  StartMenu();
  EXPECT_EQ(data().playerData.playerCash, 2700);
  EXPECT_FALSE(engine_.log().ContainsSubstring("committed cash"));
  EXPECT_TRUE(std::find(writes.begin(), writes.end(), File()) == writes.end());
}

}  // namespace
