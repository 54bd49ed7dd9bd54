// Replays the scenario-script fuzz target's seeds and kept crashers, and the acceptance
// scenarios, through its promises, and pins the quoting rules the round trip relies on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/hardening/ScenarioChecks.h"

namespace {

namespace fs = std::filesystem;

TEST(ScenarioScriptHostile, EverySeedAndCrasherKeepsThePromises) {
  const fs::path data = TW_TEST_DATA_DIR;
  int replayed = 0;
  for (const fs::path& dir : {data / ".." / ".." / "fuzz" / "corpus" / "scenario_script",
                              data / "fuzz" / "scenario_script", data / ".." / "scenarios"}) {
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      EXPECT_EQ(hardening::CheckScenarioScript(text.str()), "") << entry.path();
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "no seed corpus found";
}

TEST(ScenarioScriptHostile, AwkwardWordsSurviveBeingWrittenOut) {
  const std::string scripts[] = {
      "press \"\" \"a b\"\n",  // an empty argument, blanks inside quotes
      "expect-log \"say \\\"hi\\\" \\\\ # not a comment\"\n",
      "key \\ \"\\x\"\r\r\n",           // backslashes outside quotes, a kept carriage return
      "\"\"\n#only a comment\n\t \n",   // an empty command name
      std::string("\0 \x01\xff\n", 5),  // control and stray bytes are words like any other
  };
  for (const std::string& script : scripts)
    EXPECT_EQ(hardening::CheckScenarioScript(script), "") << script;
  std::string error;
  EXPECT_FALSE(app::ScenarioScript::Parse("start\nwait \"1\n", error));
  EXPECT_EQ(error, "line 2: unterminated quote");
}

}  // namespace
