// Save files written by an earlier build of the game load and are written again byte for byte.
// The fixture was made by playing the first order up to one part repaired and one in storage,
// then sending the game to the background: `stored/` is what that build wrote, `rewritten/` what
// it wrote after loading those files, entering the workshop and going to the background again
// (the player's record differs only in the pose, which a workshop start does not restore).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScenarioScript.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path FreshDir() {
  std::string t = (fs::temp_directory_path() / "tw-saves-XXXXXX").string();
  EXPECT_NE(::mkdtemp(t.data()), nullptr);
  return t;
}

TEST(SaveCompatibility, SavesOfAnEarlierBuildAreWrittenAgainByteForByte) {
  const fs::path fixture = fs::path(TW_TEST_DATA_DIR) / "saves" / "mid-order";
  const fs::path dir = FreshDir();
  for (const auto& entry : fs::directory_iterator(fixture / "stored"))
    fs::copy_file(entry.path(), dir / entry.path().filename());

  app::CommandLine options;
  options.dataDir = dir.string();
  options.quiet = true;
  std::ostringstream out;
  app::ScenarioRunner runner(
      options,
      [&options](engine::Engine& e, std::string& error) {
        return app::SetUpGame(e, options, error);
      },
      out);
  std::string error;
  auto script = app::ScenarioScript::Parse(
      "press OnPressPlay\nwait 3\nexpect scene 1\nexpect part \"Scout Barrel\" repaired true\n"
      "expect storage 1\nbackground\n",
      error);
  ASSERT_TRUE(script) << error;
  ASSERT_EQ(runner.Run(*script), 0) << out.str();

  int compared = 0;
  for (const auto& entry : fs::directory_iterator(fixture / "rewritten")) {
    const fs::path written = dir / entry.path().filename();
    ASSERT_TRUE(fs::exists(written)) << written;
    EXPECT_EQ(Bytes(written), Bytes(entry.path())) << entry.path().filename();
    ++compared;
  }
  EXPECT_EQ(compared, 3);
  // The tank's progress did not change, so its file is the one the earlier build wrote.
  EXPECT_EQ(Bytes(dir / "Scout_PartsSaveData.meta"),
            Bytes(fixture / "stored" / "Scout_PartsSaveData.meta"));
  fs::remove_all(dir);
}

}  // namespace
