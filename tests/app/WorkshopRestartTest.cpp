#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"

using game::PlayerDataManager;
using game::Tank;
using game::TankManager;
using game::TankPart;

namespace {

// The shipped game on a fresh data folder, restarted as a player's device restarts it: nothing
// survives but the files.
class WorkshopRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (std::filesystem::temp_directory_path() / "tw-restart-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    cl_.dataDir = dir;
    cl_.quiet = true;
    runner_ = std::make_unique<app::ScenarioRunner>(
        cl_, [this](engine::Engine& e, std::string& err) { return app::SetUpGame(e, cl_, err); },
        out_);
  }
  void TearDown() override {
    runner_.reset();
    EXPECT_THAT(out_.str(), ::testing::Not(::testing::HasSubstr("EXPECT FAILED")));
    std::filesystem::remove_all(cl_.dataDir);
  }

  void Do(const std::string& line) { ASSERT_TRUE(runner_->Do(line)) << line << "\n" << out_.str(); }

  // Into the workshop after the tutorial.
  void EnterWorkshop() {
    Do("press OnPressPlay");
    runner_->Wait(3);
    ASSERT_EQ(runner_->Ask("scene"), "1");
    ASSERT_NE(TankManager::instance.get(), nullptr);
  }

  void SaveAndRestart() {
    Do("background");
    Do("restart");
    EnterWorkshop();
  }

  static void Finish(Tank& tank) {
    for (const auto& part : tank.tankParts)
      part->currentTaskIndex = static_cast<int>(part->partProperties.Tasks.size());
  }

  static TankPart* PartNamed(Tank& tank, const std::string& name) {
    for (const auto& part : tank.tankParts)
      if (part->partProperties.partName == name) return part.get();
    return nullptr;
  }

  app::CommandLine cl_;
  std::ostringstream out_;
  std::unique_ptr<app::ScenarioRunner> runner_;
};

// The T34's left road wheel restored at task 4 (put back, sanded, painted; its replacement
// left) can still be aimed at for the replacement.
TEST_F(WorkshopRestart, APartWithAReplacementLeftIsTargetableAfterARestart) {
  Do("pref Tutorial 1");
  Do("pref completeIndex 6");
  Do("pref randomNumber 2");
  Do("pref process2 1");
  EnterWorkshop();
  Tank& t34 = *TankManager::instance->TotalTanks[2];
  ASSERT_EQ(t34.tankName, "T34");
  TankPart* wheel = PartNamed(t34, "T34 Road Wheel Left");
  ASSERT_NE(wheel, nullptr);
  ASSERT_EQ(wheel->partProperties.Tasks.size(), 5u);
  wheel->currentTaskIndex = 4;
  wheel->isReapiredFlag = true;
  SaveAndRestart();

  EXPECT_EQ(runner_->Ask("tank 2 active"), "true");
  EXPECT_EQ(runner_->Ask("part \"T34 Road Wheel Left\" task"), "4");
  Do("look \"T34 Road Wheel Left\"");
  EXPECT_EQ(runner_->Ask("hovered"), "T34 Road Wheel Left");
}

// After the first delivery order number 2 is the paint tank; its order, accepted and saved,
// comes back after a restart as the paint tank with its own reward and progress, and its
// delivery removes its progress file.
TEST_F(WorkshopRestart, ThePaintTanksOrderComesBackAsThePaintTank) {
  Do("pref Tutorial 1");
  Do("pref completeIndex 6");
  EnterWorkshop();
  TankManager* manager = TankManager::instance.get();
  Tank& scout = *manager->TotalTanks[0];
  manager->randomGenerateNumber = 0;
  manager->ActiveTank(true, 0);
  manager->IsInProceesTank(0, true);
  Finish(scout);
  manager->DeliverTank();
  Tank* paint = manager->TotalTanks[2].get();
  ASSERT_EQ(paint, manager->PaintableTank.get());
  const std::string paintName = paint->tankName;
  ASSERT_EQ(paintName, "PaintT34");

  // Its order accepted as the mail accepts one, and some of its work done and saved.
  Do("pref randomNumber 2");
  manager->randomGenerateNumber = 2;
  manager->ActiveTank(true, 2);
  manager->IsInProceesTank(2, true);
  paint->tankParts[0]->currentTaskIndex = 1;
  SaveAndRestart();
  EXPECT_EQ(runner_->Ask("file " + paintName + "_PartsSaveData"), "exists");

  manager = TankManager::instance.get();
  ASSERT_EQ(manager->TotalTanks[2].get(), manager->PaintableTank.get());
  EXPECT_EQ(manager->TotalTanks[2]->tankName, paintName);
  EXPECT_TRUE(manager->tankIsSpawned);
  EXPECT_EQ(manager->currentActiveTank.get(), manager->PaintableTank.get());
  EXPECT_EQ(manager->spawnedTankId, manager->PaintableTank->tankID);
  EXPECT_EQ(runner_->Ask("tank 2 active"), "true");
  EXPECT_EQ(manager->PaintableTank->tankParts[0]->currentTaskIndex, 1) << "its progress is back";

  const int cash = PlayerDataManager::instance->playerData.playerCash;
  Finish(*manager->PaintableTank);
  manager->DeliverTank();
  EXPECT_EQ(PlayerDataManager::instance->playerData.playerCash,
            cash + manager->PaintableTank->missionReward);
  EXPECT_EQ(runner_->Ask("file " + paintName + "_PartsSaveData"), "missing");
  EXPECT_EQ(runner_->Ask("pref process2"), "0");

  // With no order in process the next visit has the scene's own tanks: the T34 can be ordered
  // again, and its order, accepted and saved, comes back as the T34.
  SaveAndRestart();
  manager = TankManager::instance.get();
  ASSERT_EQ(manager->TotalTanks[2]->tankName, "T34");
  Do("pref randomNumber 2");
  manager->randomGenerateNumber = 2;
  manager->ActiveTank(true, 2);
  manager->IsInProceesTank(2, true);
  SaveAndRestart();
  manager = TankManager::instance.get();
  EXPECT_EQ(manager->TotalTanks[2]->tankName, "T34");
  EXPECT_EQ(manager->currentActiveTank->tankName, "T34");
}

}  // namespace
