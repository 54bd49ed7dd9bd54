#include <gmock/gmock.h>

#include <filesystem>
#include <sstream>

#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"

namespace {

std::string TempDir() {
  std::string t = (std::filesystem::temp_directory_path() / "tw-content-XXXXXX").string();
  return ::mkdtemp(t.data()) ? t : t;
}

}  // namespace

// Every part of every tank can be brought under the view ray from the workshop floor: a part
// the player cannot look at is a part that can never be finished.
TEST(WorkshopContent, EveryPartCanBeLookedAtFromTheFloor) {
  app::CommandLine cl;
  cl.dataDir = TempDir();
  cl.quiet = true;
  std::ostringstream out;
  {
    app::ScenarioRunner runner(
        cl, [&cl](engine::Engine& e, std::string& err) { return app::SetUpGame(e, cl, err); }, out);
    ASSERT_TRUE(runner.Do("press OnPressPlay"));
    runner.Wait(3);
    ASSERT_EQ(runner.Ask("scene"), "1");
    auto* manager = TankManager::instance.get();
    ASSERT_NE(manager, nullptr);
    std::vector<engine::Ref<Tank>> tanks = manager->TotalTanks;
    tanks.push_back(manager->PaintableTank);
    for (std::size_t i = 0; i < tanks.size(); ++i) {
      for (auto& t : tanks) t->gameObject().SetActive(false);
      tanks[i]->gameObject().SetActive(true);
      runner.Frames(2);
      for (const auto& part : tanks[i]->tankParts) {
        if (part->allTasksCompleted) continue;  // finished parts leave the view ray on purpose
        const std::string& name = part->partProperties.partName;
        ASSERT_TRUE(runner.Do("look \"" + name + "\""));
        EXPECT_EQ(runner.Ask("hovered"), name) << tanks[i]->tankName;
      }
    }
  }
  EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("EXPECT FAILED")));
  std::filesystem::remove_all(cl.dataDir);
}

// With every part that comes off lifted away at once, each hangs free where the player can look
// at it: a part hanging inside another can be neither repaired from view nor put back.
TEST(WorkshopContent, EveryPartTakenOffHangsWhereItCanBeLookedAt) {
  app::CommandLine cl;
  cl.dataDir = TempDir();
  cl.quiet = true;
  std::ostringstream out;
  {
    app::ScenarioRunner runner(
        cl, [&cl](engine::Engine& e, std::string& err) { return app::SetUpGame(e, cl, err); }, out);
    ASSERT_TRUE(runner.Do("press OnPressPlay"));
    runner.Wait(3);
    auto* manager = TankManager::instance.get();
    ASSERT_NE(manager, nullptr);
    std::vector<engine::Ref<Tank>> tanks = manager->TotalTanks;
    tanks.push_back(manager->PaintableTank);
    for (std::size_t i = 0; i < tanks.size(); ++i) {
      for (auto& t : tanks) t->gameObject().SetActive(false);
      tanks[i]->gameObject().SetActive(true);
      std::vector<TankPart*> lifted;
      for (const auto& part : tanks[i]->tankParts)
        if (part->isPartFirstTaskIsDisasmbling() && !part->allTasksCompleted) {
          auto* animator = part->GetComponent<engine::Animator>();
          ASSERT_NE(animator, nullptr);
          animator->setEnabled(true);
          animator->Play("TakeOff");
          lifted.push_back(part.get());
        }
      runner.Wait(1);
      for (TankPart* part : lifted) {
        const std::string& name = part->partProperties.partName;
        ASSERT_TRUE(runner.Do("look \"" + name + "\""));
        EXPECT_EQ(runner.Ask("hovered"), name) << tanks[i]->tankName;
      }
    }
  }
  EXPECT_THAT(out.str(), ::testing::Not(::testing::HasSubstr("EXPECT FAILED")));
  std::filesystem::remove_all(cl.dataDir);
}
