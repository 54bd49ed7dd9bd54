/*
 * Exercises saving and loading of named files in a temporary folder, from the exact bytes to
 * recovery after damage. A save serializes the value and replaces the file, first rotating a
 * readable old version into a ".bak" or setting a damaged one aside. A load tries the file, then
 * the backup, and gives an empty optional when neither is usable; damaged files are moved aside
 * rather than deleted. The tests plant damage directly on disk and then check the loaded value,
 * the files left in the folder and the captured log together.
 */
#include "game/persistence/SerializationManager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/io/AsideFiles.h"
#include "game/persistence/PlayerData.h"
#include "game/restoration/SaveableTankProperties.h"
#include "nrbf/NrbfStreams.h"
#include "nrbf/TestRecords.h"

using game::PlayerData;
using game::SaveableTankProperties;
using game::SerializationManager;

namespace {

// Gives each test an engine whose data folder is its own new directory, with the log captured from
// the start. The directory is removed in the destructor body, which runs before engine_ is
// destroyed.
class SerializationManagerTest : public ::testing::Test {
 protected:
  SerializationManagerTest() : dir_(MakeTempDir()), engine_(Options(dir_)) {
    engine_.log().StartCapture();
  }
  ~SerializationManagerTest() override { std::filesystem::remove_all(dir_); }

  // mkdtemp creates the directory and overwrites the six X characters in place, so it needs a
  // writable string and gives a name that no other test shares.
  static std::string MakeTempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "tw-save-XXXXXX").string();
    char* made = ::mkdtemp(templ.data());
    return made ? std::string(made) : templ;
  }
  static engine::EngineOptions Options(const std::string& dir) {
    engine::EngineOptions o;
    o.dataDir = dir;
    o.echoLog = false;
    return o;
  }
  // Spells the path out by hand instead of asking SerializationManager::FilePath, so a change in
  // the naming of save files makes the tests fail. dir_ has no trailing slash, hence the
  // separator.
  std::string FileOf(const std::string& name) const { return dir_ + "/" + name + ".meta"; }
  // A file that cannot be opened reads as an empty string, so a check that must tell missing from
  // empty needs an exists() as well.
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  // Counts the captured entries of level Error; each comparison adds 0 or 1. Warnings about
  // damaged files are below that level and do not count.
  int ErrorLines() {
    int n = 0;
    for (const auto& e : engine_.log().Captured()) n += e.level == engine::LogLevel::Error;
    return n;
  }

  // dir_ must stay declared before engine_: members are initialized in declaration order, and the
  // engine's options are built from dir_.
  std::string dir_;
  engine::Engine engine_;
};

TEST_F(SerializationManagerTest, EachShapeSavesToItsOwnFileAndLoadsBack) {
  PartProgressList parts{{1, true}, {0, false}};
  PlayerData player;
  player.playerCash = 2800;
  player.playerPosition = {1, 2, 3};
  std::string table = "key\ttext\n";
  ASSERT_TRUE(SerializationManager::Save(engine_, parts, "Tiger_PartsSaveData"));
  ASSERT_TRUE(SerializationManager::Save(engine_, player, "Player"));
  ASSERT_TRUE(SerializationManager::Save(engine_, table, "Localization"));

  for (const char* name : {"Tiger_PartsSaveData", "Player", "Localization"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(FileOf(name))) << name;
    EXPECT_TRUE(engine_.log().Contains("Saved Files Path: " + FileOf(name))) << name;
    EXPECT_TRUE(SerializationManager::IsFileSaved(engine_, name));
  }
  // Exactly three entries means that a first save leaves neither a backup nor a temporary file
  // behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3);

  // Load returns an optional; comparing it whole makes an empty result fail the check instead of
  // being dereferenced.
  EXPECT_EQ(SerializationManager::Load<PartProgressList>(engine_, "Tiger_PartsSaveData"), parts);
  auto loaded = SerializationManager::Load<PlayerData>(engine_, "Player");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->playerCash, 2800);
  EXPECT_EQ(loaded->playerPosition, player.playerPosition);
  EXPECT_EQ(loaded->playerRotation, engine::Quaternion::identity());
  EXPECT_EQ(SerializationManager::Load<std::string>(engine_, "Localization"), table);
  EXPECT_EQ(ErrorLines(), 0);
}

// The game's own records, vector and rotation mappings write the files byte for byte as before.
TEST_F(SerializationManagerTest, GameRecordsKeepTheirBytes) {
  PlayerData player;
  player.playerPosition = {1, 2, 3};
  // The game's own element type must produce the same stream as the expected part list, so both
  // the type mapping and the values {1, true} and {0, false} matter here.
  std::vector<SaveableTankProperties> parts(2);
  parts[0] = {1, true};
  parts[1] = {0, false};
  ASSERT_TRUE(SerializationManager::Save(engine_, player, "Player"));
  ASSERT_TRUE(SerializationManager::Save(engine_, parts, "Tiger_PartsSaveData"));
  ASSERT_TRUE(SerializationManager::Save(engine_, std::string("Localization"), "Localization"));
  EXPECT_EQ(Contents(FileOf("Player")), nrbf_streams::Player());
  EXPECT_EQ(Contents(FileOf("Tiger_PartsSaveData")), nrbf_streams::PartList());
  EXPECT_EQ(Contents(FileOf("Localization")), nrbf_streams::Text("Localization"));

  auto back = SerializationManager::Load<PlayerData>(engine_, "Player");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->playerPosition, player.playerPosition);
  EXPECT_EQ(back->playerRotation, engine::Quaternion::identity());
}

// A player record without a name, as .NET writes a null string: it loads as no name and is
// written again as the same bytes, the null included.
TEST_F(SerializationManagerTest, NullNameStaysNullWhenSavedAgain) {
  // An absent name must stay distinct from an empty one: turning null into "" on loading would
  // change the bytes of the next save.
  const std::string withNull = nrbf_streams::Player(nullptr);
  Put(FileOf("Player"), withNull);
  auto loaded = SerializationManager::Load<PlayerData>(engine_, "Player");
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->playerName.has_value());
  EXPECT_EQ(loaded->playerCash, 2500);
  ASSERT_TRUE(SerializationManager::Save(engine_, *loaded, "Player"));
  EXPECT_EQ(Contents(FileOf("Player")), withNull);
}

// FilePath adds no separator of its own, so the data path has to end in a slash; otherwise the
// file name would be glued to the folder's name.
TEST_F(SerializationManagerTest, PathIsATextJoinOfFolderNameAndSuffix) {
  EXPECT_EQ(SerializationManager::FilePath(engine_, "Player"),
            engine_.persistentDataPath() + "Player.meta");
  EXPECT_EQ(engine_.persistentDataPath().back(), '/');
}

// Having no file is the normal first start, so loading, asking and deleting must all leave the log
// empty.
TEST_F(SerializationManagerTest, MissingFileLoadsNothingSilently) {
  EXPECT_FALSE(SerializationManager::Load<PlayerData>(engine_, "Player"));
  EXPECT_FALSE(SerializationManager::IsFileSaved(engine_, "Player"));
  SerializationManager::DeleteFile(engine_, "Player");
  EXPECT_TRUE(engine_.log().Captured().empty());
}

// Two cases are sound streams of the wrong type, one is a stream cut in half and one is not a
// stream at all; all four are treated as damage. No file here was saved twice, so there is no
// backup and each load ends with nothing.
TEST_F(SerializationManagerTest, UnreadableContentFailsLoudlyAndIsMovedAside) {
  ASSERT_TRUE(SerializationManager::Save(engine_, PlayerData{}, "Player"));
  ASSERT_TRUE(SerializationManager::Save(engine_, std::string("table"), "Localization"));
  std::string full = nrbf_streams::PartList();
  Put(FileOf("Broken"), full.substr(0, full.size() / 2));
  Put(FileOf("Foreign"), "<?xml version=\"1.0\"?>");

  // Each load has a different result type, so has_value() reduces them to one bool signature that
  // fits a single table.
  struct Case {
    std::function<bool()> loads;
    const char* file;
  } cases[] = {
      {[&] { return SerializationManager::Load<PartProgressList>(engine_, "Player").has_value(); },
       "Player"},
      {[&] { return SerializationManager::Load<PlayerData>(engine_, "Localization").has_value(); },
       "Localization"},
      {[&] { return SerializationManager::Load<PartProgressList>(engine_, "Broken").has_value(); },
       "Broken"},
      {[&] { return SerializationManager::Load<std::string>(engine_, "Foreign").has_value(); },
       "Foreign"},
  };
  for (const Case& c : cases) {
    // The bytes are read before the load, which moves the file away, and the log is cleared so
    // that the count of one belongs to this case alone.
    std::string before = Contents(FileOf(c.file));
    engine_.log().ClearCapture();
    EXPECT_FALSE(c.loads()) << c.file;
    EXPECT_EQ(engine_.log().Count("Failed to load Data"), 1) << c.file;
    EXPECT_EQ(ErrorLines(), 1) << c.file;
    auto aside = asidefiles::DamagedCopiesOf(FileOf(c.file));
    ASSERT_EQ(aside.size(), 1u) << c.file;
    EXPECT_EQ(Contents(aside[0]), before) << c.file;
    EXPECT_FALSE(std::filesystem::exists(FileOf(c.file))) << c.file;
    EXPECT_TRUE(engine_.log().ContainsSubstring("Save file " + FileOf(c.file) + " is damaged"))
        << c.file;
    EXPECT_TRUE(
        engine_.log().ContainsSubstring("moved to " + aside[0] + "; starting from defaults"))
        << c.file;
  }
  // The next save writes a good file; what was moved aside stays.
  ASSERT_TRUE(SerializationManager::Save(engine_, PartProgressList{{4, true}}, "Broken"));
  EXPECT_EQ(SerializationManager::Load<PartProgressList>(engine_, "Broken"),
            (PartProgressList{{4, true}}));
  EXPECT_EQ(asidefiles::DamagedCopiesOf(FileOf("Broken")).size(), 1u);
}

// Every save keeps the version it replaces; a damaged or missing file gives way to it.
TEST_F(SerializationManagerTest, DamagedFileGivesWayToThePreviousVersion) {
  const PartProgressList older{{1, true}}, newer{{2, false}, {3, true}};
  // Each entry spoils the main file in its own way and leaves the backup alone. The random bytes
  // contain a zero, so their length of 10 is passed explicitly; without it the string would end
  // after two bytes.
  struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
  } damages[] = {
      {"truncated", [](const std::string& p) { std::filesystem::resize_file(p, 30); }},
      {"empty", [](const std::string& p) { std::filesystem::resize_file(p, 0); }},
      {"random bytes",
       [&](const std::string& p) { Put(p, std::string("\x13\x77\x00garbage", 10)); }},
      {"a folder",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       }},
      {"a link",
       [&](const std::string& p) {
         // The link points to a readable file that holds the newer list. A load that followed it
         // would return newer, while the test demands older from the backup.
         std::filesystem::remove(p);
         std::filesystem::create_symlink(FileOf("Other"), p);
       }},
      {"a named pipe",
       [](const std::string& p) {
         // Opening a pipe for reading normally blocks until a writer appears, so a load that
         // opened it without looking at the file type would hang here.
         std::filesystem::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
       }},
      {"missing", [](const std::string& p) { std::filesystem::remove(p); }},
  };
  ASSERT_TRUE(SerializationManager::Save(engine_, newer, "Other"));
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    const std::string path = FileOf("Tiger_PartsSaveData");
    // Deleting removes the backup too, so every round starts from the same state: older is saved
    // first and becomes the backup when newer is saved.
    SerializationManager::DeleteFile(engine_, "Tiger_PartsSaveData");
    ASSERT_TRUE(SerializationManager::Save(engine_, older, "Tiger_PartsSaveData"));
    ASSERT_TRUE(SerializationManager::Save(engine_, newer, "Tiger_PartsSaveData"));
    // Serialize returns an optional, and a string equals it only when it holds that very value, so
    // a failed serialization fails the check as well.
    EXPECT_EQ(Contents(path + ".bak"), SerializationManager::GetBinaryFormatter().Serialize(older));
    d.apply(path);
    engine_.log().ClearCapture();

    EXPECT_EQ(SerializationManager::Load<PartProgressList>(engine_, "Tiger_PartsSaveData"), older);
    EXPECT_EQ(ErrorLines(), 0) << "the load did not fail";
    EXPECT_TRUE(engine_.log().ContainsSubstring("; starting from its backup " + path + ".bak"));
    // symlink_status looks at the entry itself. Following the link would report on the file it
    // points to, not on whether the link was moved away.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
    // The next save rotates nothing (there is no main file): the backup stays the good one.
    ASSERT_TRUE(SerializationManager::Save(engine_, newer, "Tiger_PartsSaveData"));
    EXPECT_EQ(SerializationManager::Load<PartProgressList>(engine_, "Tiger_PartsSaveData"), newer);
    EXPECT_EQ(Contents(path + ".bak"), SerializationManager::GetBinaryFormatter().Serialize(older));
    // Clears this round's leftovers so they do not pile up; remove_all also copes with the case
    // where a folder was set aside.
    for (const std::string& aside : asidefiles::DamagedCopiesOf(path))
      std::filesystem::remove_all(aside);
  }
}

// A save over a file this run never loaded (a freshly fetched language table replaces the kept
// one): a damaged version there goes aside byte for byte instead of into the backup, which
// stays the last good one.
TEST_F(SerializationManagerTest, SaveWithoutALoadSetsADamagedVersionAsideAndKeepsTheBackup) {
  const PartProgressList older{{1, true}}, newer{{2, false}}, fresh{{3, true}};
  const std::string path = FileOf("Localization");
  ASSERT_TRUE(SerializationManager::Save(engine_, older, "Localization"));
  ASSERT_TRUE(SerializationManager::Save(engine_, newer, "Localization"));
  // The content starts with a zero byte, so the length of 6 is given; otherwise the string would
  // be empty. At this point the backup holds older, since newer replaced it in the main file.
  Put(path, std::string("\x00\x01torn", 6));
  engine_.log().ClearCapture();

  ASSERT_TRUE(SerializationManager::Save(engine_, fresh, "Localization"));
  EXPECT_EQ(SerializationManager::Load<PartProgressList>(engine_, "Localization"), fresh);
  EXPECT_EQ(Contents(path + ".bak"), SerializationManager::GetBinaryFormatter().Serialize(older))
      << "the backup is still the last good version";
  auto aside = asidefiles::DamagedCopiesOf(path);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Contents(aside[0]), std::string("\x00\x01torn", 6));
  EXPECT_TRUE(engine_.log().ContainsSubstring("is damaged (") &&
              engine_.log().ContainsSubstring("is about to be written over; moved to " + aside[0]));

  // A good version is rotated into the backup as before, with no warning.
  engine_.log().ClearCapture();
  // The main file now holds fresh, which is readable, so this save moves fresh into the backup,
  // and older is gone.
  ASSERT_TRUE(SerializationManager::Save(engine_, newer, "Localization"));
  EXPECT_EQ(Contents(path + ".bak"), SerializationManager::GetBinaryFormatter().Serialize(fresh));
  EXPECT_FALSE(engine_.log().ContainsSubstring("written over"));
}

TEST_F(SerializationManagerTest, DamagedFileAndBackupGiveNothingAndBothAreKept) {
  // The second save is what creates the backup that is then damaged as well.
  ASSERT_TRUE(SerializationManager::Save(engine_, PlayerData{}, "Player"));
  ASSERT_TRUE(SerializationManager::Save(engine_, PlayerData{}, "Player"));
  Put(FileOf("Player"), "damaged");
  Put(FileOf("Player") + ".bak", "damaged too");
  EXPECT_FALSE(SerializationManager::Load<PlayerData>(engine_, "Player"));
  EXPECT_EQ(engine_.log().Count("Failed to load Data"), 1);
  auto main = asidefiles::DamagedCopiesOf(FileOf("Player"));
  auto backup = asidefiles::DamagedCopiesOf(FileOf("Player") + ".bak");
  ASSERT_EQ(backup.size(), 1u);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(Contents(main[0]), "damaged");
  EXPECT_EQ(Contents(backup[0]), "damaged too");
  EXPECT_TRUE(engine_.log().ContainsSubstring("is damaged too"));
  EXPECT_TRUE(engine_.log().ContainsSubstring("; starting from defaults"));
}

TEST_F(SerializationManagerTest, DeleteRemovesOnlyThatFile) {
  ASSERT_TRUE(SerializationManager::Save(engine_, PartProgressList{{1, false}}, "A_PartsSaveData"));
  ASSERT_TRUE(SerializationManager::Save(engine_, PartProgressList{{2, false}}, "B_PartsSaveData"));
  // Saving A again gives it a backup. A load falls back to the backup when the main file is
  // missing, so a delete that left it would bring the old list back.
  ASSERT_TRUE(SerializationManager::Save(engine_, PartProgressList{{3, false}}, "A_PartsSaveData"));
  ASSERT_TRUE(std::filesystem::exists(FileOf("A_PartsSaveData") + ".bak"));
  SerializationManager::DeleteFile(engine_, "A_PartsSaveData");
  EXPECT_FALSE(SerializationManager::IsFileSaved(engine_, "A_PartsSaveData"));
  EXPECT_FALSE(std::filesystem::exists(FileOf("A_PartsSaveData") + ".bak"))
      << "a delivered tank's previous progress must not come back";
  EXPECT_FALSE(SerializationManager::Load<PartProgressList>(engine_, "A_PartsSaveData"));
  EXPECT_EQ(SerializationManager::Load<PartProgressList>(engine_, "B_PartsSaveData"),
            (PartProgressList{{2, false}}));
}

// A crash after the temporary file was written and before the rename leaves that temporary file
// beside the old save: the old save still loads, and the next save goes through.
TEST_F(SerializationManagerTest, SaveInterruptedBeforeRenameKeepsOldFile) {
  PlayerData old;
  old.playerCash = 100;
  ASSERT_TRUE(SerializationManager::Save(engine_, old, "Player"));
  PlayerData next;
  next.playerCash = 900;
  std::string newBytes = SerializationManager::GetBinaryFormatter().Serialize(next).value();
  // One leftover is complete and carries this process's id, the other is cut to 20 bytes and
  // carries a different number. Neither may be loaded, even the complete one with 900, and neither
  // may block the next save.
  Put(FileOf("Player") + ".tmp-" + std::to_string(::getpid()) + "-0", newBytes);
  Put(FileOf("Player") + ".tmp-1-7", newBytes.substr(0, 20));

  auto loaded = SerializationManager::Load<PlayerData>(engine_, "Player");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->playerCash, 100);

  ASSERT_TRUE(SerializationManager::Save(engine_, next, "Player"));
  EXPECT_EQ(SerializationManager::Load<PlayerData>(engine_, "Player")->playerCash, 900);
}

// A full disk in the middle of a save (here a file size limit) keeps the previous save.
TEST_F(SerializationManagerTest, FailedWriteLogsAndKeepsPreviousFile) {
  ASSERT_TRUE(SerializationManager::Save(engine_, std::string("old table"), "Localization"));
  std::string before = Contents(FileOf("Localization"));

  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write fails with an error that the save can report. Only the soft limit is
  // lowered, so it can be raised again without privileges.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The 4096 characters cannot fit into 64 bytes. The result is kept in a variable so that limit
  // and handler are restored before any check, since a failing check may itself write output.
  bool saved_ok = SerializationManager::Save(engine_, std::string(4096, 'n'), "Localization");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved_ok);
  EXPECT_TRUE(engine_.log().ContainsSubstring("Failed to save " + FileOf("Localization")));
  EXPECT_EQ(Contents(FileOf("Localization")), before);
  EXPECT_EQ(SerializationManager::Load<std::string>(engine_, "Localization"), "old table");
  // The old file is the only entry, so the failed save left no partial temporary file and no
  // backup.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

}  // namespace
