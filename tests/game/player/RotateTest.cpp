/*
 * Steps the engine with a Rotate component on a tilted or turned prop and compares the resulting
 * angles, covering the default rate, a rate set on the component and stopped time.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "game/player/Rotate.h"

using game::Rotate;

namespace {

class RotateTest : public enginetest::EngineTest {};

TEST_F(RotateTest, TurnsAHundredDegreesPerSecondAboutTheVerticalOnly) {
  auto* prop = engine_.CreateGameObject("prop");
  prop->transform().setEulerAngles({10, 30, 0});
  prop->AddComponent<Rotate>();
  // Fifty steps of 0.02 make one second, so y goes from 30 to 130. The starting tilt of 10
  // matters: turning about the prop's own leaning axis would disturb x and z.
  for (int i = 0; i < 50; ++i) engine_.Step(0.02);
  engine::Vector3 e = prop->transform().eulerAngles();
  EXPECT_NEAR(e.y, 130.0f, 0.05f);
  EXPECT_NEAR(e.x, 10.0f, 0.05f);
  EXPECT_NEAR(e.z, 0.0f, 0.05f);
}

TEST_F(RotateTest, DesignerRateReplacesTheDefault) {
  auto* prop = engine_.CreateGameObject("prop");
  prop->transform().setEulerAngles({0, 150, 0});
  prop->AddComponent<Rotate>()->degreesPerSecond = 12;
  for (int i = 0; i < 50; ++i) engine_.Step(0.02);
  EXPECT_NEAR(prop->transform().eulerAngles().y, 162.0f, 0.05f);
}

TEST_F(RotateTest, StandsStillWhilePaused) {
  auto* prop = engine_.CreateGameObject("prop");
  prop->transform().setEulerAngles({0, 30, 0});
  prop->AddComponent<Rotate>();
  // At the normal time scale this second would add 100 degrees.
  engine_.time().timeScale = 0;
  engine_.RunFor(1.0);
  EXPECT_NEAR(prop->transform().eulerAngles().y, 30.0f, 0.01f);
}

}  // namespace
