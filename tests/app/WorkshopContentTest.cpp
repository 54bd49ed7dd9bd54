#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "content/PartsRest.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/RectTransform.h"
#include "game/player/EnvTesting.h"
#include "game/player/Rotate.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"
#include "support/TempDir.h"

using game::Tank;
using game::TankManager;
using game::TankPart;

// The shipped workshop, entered once; each tank can be shown on its own.
class WorkshopContent : public ::testing::Test {
 protected:
  void SetUp() override {
    cl_.dataDir = testsupport::MakeTempDir("tw-content");
    cl_.quiet = true;
    runner_ = std::make_unique<app::ScenarioRunner>(
        cl_, [this](engine::Engine& e, std::string& err) { return app::SetUpGame(e, cl_, err); },
        out_);
    ASSERT_TRUE(runner_->Do("press OnPressPlay"));
    runner_->Wait(3);
    ASSERT_EQ(runner_->Ask("scene"), "1");
    auto* manager = TankManager::instance.get();
    ASSERT_NE(manager, nullptr);
    tanks_ = manager->TotalTanks;
    tanks_.push_back(manager->PaintableTank);
  }
  void TearDown() override {
    runner_.reset();
    EXPECT_THAT(out_.str(), ::testing::Not(::testing::HasSubstr("EXPECT FAILED")));
    std::filesystem::remove_all(cl_.dataDir);
  }

  Tank& ShowOnly(std::size_t index) {
    for (auto& t : tanks_) t->gameObject().SetActive(false);
    tanks_[index]->gameObject().SetActive(true);
    return *tanks_[index];
  }

  // Brings the part under the view ray from the floor and checks it is the one hovered.
  void ExpectLookable(const TankPart& part, const Tank& tank) {
    const std::string& name = part.partProperties.partName;
    ASSERT_TRUE(runner_->Do("look \"" + name + "\""));
    EXPECT_EQ(runner_->Ask("hovered"), name) << tank.tankName;
  }

  app::CommandLine cl_;
  std::ostringstream out_;
  std::unique_ptr<app::ScenarioRunner> runner_;
  std::vector<engine::Ref<Tank>> tanks_;
};

// Every part of every tank can be brought under the view ray from the workshop floor: a part
// the player cannot look at is a part that can never be finished.
TEST_F(WorkshopContent, EveryPartCanBeLookedAtFromTheFloor) {
  for (std::size_t i = 0; i < tanks_.size(); ++i) {
    Tank& tank = ShowOnly(i);
    runner_->Frames(2);
    for (const auto& part : tank.tankParts)
      if (!part->allTasksCompleted())  // finished parts leave the view ray on purpose
        ExpectLookable(*part, tank);
  }
}

// With every part that comes off taken off at once, each rests on the floor or on a parts rack,
// below head height, where the player can look at it: a part inside another can be neither
// repaired from view nor put back, and one in mid-air is not where a workshop puts it.
TEST_F(WorkshopContent, EveryPartTakenOffRestsWhereItCanBeLookedAt) {
  for (std::size_t i = 0; i < tanks_.size(); ++i) {
    Tank& tank = ShowOnly(i);
    std::vector<TankPart*> lifted;
    for (const auto& part : tank.tankParts)
      if (part->isPartFirstTaskIsDisasmbling() && !part->allTasksCompleted()) {
        auto* animator = part->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        animator->setEnabled(true);
        animator->Play("TakeOff");
        lifted.push_back(part.get());
      }
    runner_->Wait(1);
    for (TankPart* part : lifted) {
      SCOPED_TRACE(part->partProperties.partName);
      // The height of the part's box in the world: its collider's box turned by the part.
      const auto* box = part->GetComponentInChildren<engine::BoxCollider>();
      ASSERT_NE(box, nullptr);
      const engine::Quaternion r = box->transform().rotation();
      const engine::Vector3 h = box->size() * 0.5f;
      const float halfHeight = std::fabs((r * engine::Vector3{h.x, 0, 0}).y) +
                               std::fabs((r * engine::Vector3{0, h.y, 0}).y) +
                               std::fabs((r * engine::Vector3{0, 0, h.z}).y);
      const float bottom = box->transform().position().y - halfHeight;
      EXPECT_TRUE(std::fabs(bottom) < 0.02f ||
                  std::fabs(bottom - content::PartsRest::kRackTop) < 0.02f)
          << "rests on nothing: its bottom is at " << bottom << " m";
      EXPECT_LT(bottom + 2 * halfHeight, 1.6f) << "below head height";
      ExpectLookable(*part, tank);
    }
  }
}

// The lighting test aid is in the workshop, switched off (its keys are the desktop's walking
// keys): pressing them changes nothing. Switched on, S brings the night set and A the
// workshop's own look back exactly; D moves its panel.
TEST_F(WorkshopContent, LightingTestAidSwitchesBetweenTheWorkshopLookAndNight) {
  engine::Engine& e = *runner_->engine();
  auto* env = e.FindObjectOfType<game::EnvTesting>(true);
  ASSERT_NE(env, nullptr);
  EXPECT_FALSE(env->enabled());
  auto& look = e.Get<engine::RenderSettings>();
  const engine::Color fog = look.fogColor, sky = look.skyColor;
  auto press = [&](engine::KeyCode key) {
    e.Get<engine::Input>().KeyDown(key);
    runner_->Frames(1);
    e.Get<engine::Input>().KeyUp(key);
    runner_->Frames(1);
  };
  press(engine::KeyCode::S);
  EXPECT_EQ(look.skybox, nullptr) << "switched off, the walking keys leave the lighting alone";
  EXPECT_EQ(look.fogColor, fog);

  env->setEnabled(true);
  runner_->Frames(1);
  press(engine::KeyCode::S);
  EXPECT_EQ(look.skybox, env->nightSkybox);
  EXPECT_EQ(look.fogColor, env->nightFogColor);
  EXPECT_NE(env->nightFogColor, fog);
  EXPECT_NE(env->nightSkybox->color(), sky);
  press(engine::KeyCode::A);
  EXPECT_EQ(look.skybox, env->daySkybox);
  EXPECT_EQ(look.skybox->color(), sky) << "the day set is the workshop's own sky";
  EXPECT_EQ(look.fogColor, fog);

  ASSERT_NE(env->testPanel, nullptr);
  auto* panel = env->testPanel->GetComponent<engine::RectTransform>();
  ASSERT_NE(panel, nullptr);
  press(engine::KeyCode::D);
  // The upper-right corner's offset from its anchor.
  const engine::Vector2 top{panel->anchoredPosition.x + panel->sizeDelta.x * (1 - panel->pivot.x),
                            panel->anchoredPosition.y + panel->sizeDelta.y * (1 - panel->pivot.y)};
  EXPECT_NEAR(top.y, -80.0f, 0.01f) << "the panel's top edge 80 below its anchor";
  EXPECT_NEAR(top.x, 0.0f, 0.01f);
}

// The beacon's reflector over the roller door turns at the prop rate while the workshop runs.
TEST_F(WorkshopContent, DoorBeaconTurns) {
  engine::Engine& e = *runner_->engine();
  engine::GameObject* reflector = e.Find("Door Beacon Reflector");
  ASSERT_NE(reflector, nullptr);
  ASSERT_NE(reflector->GetComponent<game::Rotate>(), nullptr);
  const float before = reflector->transform().eulerAngles().y;
  runner_->Wait(0.5);
  float turned = reflector->transform().eulerAngles().y - before;
  if (turned < 0) turned += 360;
  EXPECT_NEAR(turned, 50.0f, 2.0f);
}
