// A kill between a delivery's commit (the order's end) and the removal of the tank's progress
// file leaves the delivered tank's repaired parts on file: the next start must not let a later
// order for that tank begin with them, while a tank in process keeps its progress.
#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "game/persistence/SerializationManager.h"
#include "game/restoration/SaveableTankProperties.h"
#include "support/TempDir.h"

namespace {

using game::SaveableTankProperties;
using game::SerializationManager;

// Starts the real game on `dir` with Scout's progress on file (its first part taken off and
// repaired) and the order's flag `process0`, enters the workshop; the part's repaired answer.
std::string RepairedAfterStart(const std::string& dir, int process0, bool& fileKept,
                               std::string& output, bool repairedOnFile = true,
                               bool paidInSettings = false) {
  app::CommandLine cl;
  cl.dataDir = dir;
  std::ostringstream out;
  app::ScenarioRunner runner(cl, out);
  EXPECT_TRUE(runner.Do("start"));
  runner.Do("pref process0 " + std::to_string(process0));
  runner.Do("pref randomNumber 0");
  if (paidInSettings) runner.Do("pref repairPaid1003 1");
  std::vector<SaveableTankProperties> records(10);
  records[2] = {1, repairedOnFile};  // Scout Barrel (id 1003): off, and repaired or not
  EXPECT_TRUE(SerializationManager::Save(*runner.engine(), records, "Scout_PartsSaveData"));
  runner.Do("restart");
  EXPECT_TRUE(runner.Do("press OnPressPlay"));
  runner.Wait(3);
  EXPECT_EQ(runner.Ask("scene"), "1");
  fileKept = runner.Ask("file Scout_PartsSaveData") == "exists";
  std::string answer = runner.Ask("part \"Scout Barrel\" repaired");
  output = out.str();
  return answer;
}

TEST(LeftOverProgress, DeliveredTanksRepairedPartsAreRemovedAndAnOrderInProcessKeepsThem) {
  const std::string dir = testsupport::MakeTempDir("tw-leftover");
  bool kept = true;
  std::string output;
  EXPECT_EQ(RepairedAfterStart(dir, 0, kept, output), "false") << output;
  EXPECT_FALSE(kept);
  EXPECT_THAT(output, ::testing::HasSubstr(
                          "Progress of Scout is left over from a delivered order; it is removed"));
  std::filesystem::remove_all(dir);

  const std::string inProcess = testsupport::MakeTempDir("tw-leftover");
  EXPECT_EQ(RepairedAfterStart(inProcess, 1, kept, output), "true") << output;
  EXPECT_TRUE(kept);
  EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("left over from a delivered order")));
  std::filesystem::remove_all(inProcess);
}

// A kill between a repair's commit (its charge and the settings' mark, one flush) and the tank's
// save after it: the next start keeps the repair that was paid for.
TEST(LeftOverProgress, ARepairPaidBeforeTheTanksSaveIsKept) {
  const std::string dir = testsupport::MakeTempDir("tw-leftover");
  bool kept = false;
  std::string output;
  EXPECT_EQ(RepairedAfterStart(dir, 1, kept, output, false, true), "true") << output;
  EXPECT_THAT(output, ::testing::HasSubstr(
                          "Repair of Scout Barrel was paid before the game stopped; it is kept"));
  std::filesystem::remove_all(dir);

  const std::string unpaid = testsupport::MakeTempDir("tw-leftover");
  EXPECT_EQ(RepairedAfterStart(unpaid, 1, kept, output, false, false), "false") << output;
  std::filesystem::remove_all(unpaid);
}

}  // namespace
