/*
 * Checks a component that swaps skybox, fog colour and lightmaps between a day and a night set on
 * key presses, and moves a UI panel's edges on another key. The fixture fills the component's
 * texture lists and colours; the first engine step lets it build its lightmap arrays, so the tests
 * step once before pressing keys. Results are read from the engine's shared render settings and
 * from the panel's screen rectangle.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/player/EnvTesting.h"

using game::EnvTesting;

using engine::Texture2D;

namespace {

class EnvTestingTest : public enginetest::EngineTest {
 protected:
  EnvTestingTest() {
    auto* canvas = engine_.CreateGameObject("canvas");
    canvas->AddComponent<engine::Canvas>();
    panel_ = engine_.CreateGameObject("panel", &canvas->transform());
    panelRect_ = panel_->AddComponent<engine::RectTransform>();
    // Non-zero offsets to begin with, so the D key has something to change.
    panelRect_->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {12, 7}, {-40, -30});

    auto* go = engine_.CreateGameObject("env");
    // Holds back the component's awake call until the constructor ends, so the fields assigned
    // below are filled in by then.
    engine::Engine::DeferAwakeScope scope(engine_);
    env_ = go->AddComponent<EnvTesting>();
    env_->testPanel = panel_;
    env_->daySkybox = engine::Material::Create("day sky");
    env_->nightSkybox = engine::Material::Create("night sky");
    env_->dayFogColor = {0.8f, 0.8f, 0.7f, 1};
    env_->nightFogColor = {0.05f, 0.05f, 0.2f, 1};
    for (int i = 0; i < 2; ++i) {
      env_->dayTimeDir.push_back(Texture2D::Create(4, 4, "day dir"));
      env_->dayTimecolor.push_back(Texture2D::Create(4, 4, "day colour"));
      env_->nightTimeDir.push_back(Texture2D::Create(4, 4, "night dir"));
      env_->nightTimecolor.push_back(Texture2D::Create(4, 4, "night colour"));
    }
  }

  // One keystroke takes two frames. The release gets a frame of its own so that pressing the same
  // key again later counts as a new press.
  void Press(engine::KeyCode key) {
    engine_.Get<engine::Input>().KeyDown(key);
    engine_.Step(1.0 / 60);
    engine_.Get<engine::Input>().KeyUp(key);
    engine_.Step(1.0 / 60);
  }

  engine::RenderSettings& rs() { return engine_.Get<engine::RenderSettings>(); }

  engine::GameObject* panel_;
  engine::RectTransform* panelRect_;
  EnvTesting* env_;
};

TEST_F(EnvTestingTest, KeysSwitchBetweenTheDayAndNightSetsExactly) {
  engine_.Step(1.0 / 60);
  ASSERT_EQ(env_->dayTimeMaps.size(), 2u);
  // Day is applied first, so the switch to night has to replace a complete set and not just fill
  // untouched settings.
  Press(engine::KeyCode::A);
  Press(engine::KeyCode::S);
  EXPECT_EQ(rs().skybox, env_->nightSkybox);
  EXPECT_EQ(rs().fogColor, env_->nightFogColor);
  ASSERT_EQ(rs().lightmaps.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rs().lightmaps[i].lightmapDir, env_->nightTimeDir[i]);
    EXPECT_EQ(rs().lightmaps[i].lightmapColor, env_->nightTimecolor[i]);
  }
  Press(engine::KeyCode::A);
  EXPECT_EQ(rs().skybox, env_->daySkybox);
  EXPECT_EQ(rs().fogColor, env_->dayFogColor);
  ASSERT_EQ(rs().lightmaps.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rs().lightmaps[i].lightmapDir, env_->dayTimeDir[i]);
    EXPECT_EQ(rs().lightmaps[i].lightmapColor, env_->dayTimecolor[i]);
  }
}

TEST_F(EnvTestingTest, BothKeysInOneFrameApplyDayThenNight) {
  engine_.Step(1.0 / 60);
  // S goes down before A, yet night must win: the outcome follows the order in which the component
  // handles the keys, not the order of the presses.
  engine_.Get<engine::Input>().KeyDown(engine::KeyCode::S);
  engine_.Get<engine::Input>().KeyDown(engine::KeyCode::A);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(rs().skybox, env_->nightSkybox);
}

TEST_F(EnvTestingTest, PanelTopEdgeEndsEightyBelowItsAnchorAndStaysThere) {
  engine_.Step(1.0 / 60);
  engine::Rect before = panelRect_->GetScreenRect();
  Press(engine::KeyCode::D);
  engine::Rect once = panelRect_->GetScreenRect();
  // Turns canvas units into pixels, so the expected 80 units hold at whatever scale the canvas
  // uses.
  float scale = panelRect_->screenScale().y;
  // Anchored to the whole screen: the top edge is 80 canvas units below the screen's top, the
  // lower-left corner has not moved.
  EXPECT_NEAR(once.yMax(), engine_.screenHeight() - 80 * scale, 1e-3f);
  EXPECT_NEAR(once.xMax(), engine_.screenWidth(), 1e-3f);
  EXPECT_NEAR(once.x, before.x, 1e-3f);
  EXPECT_NEAR(once.y, before.y, 1e-3f);
  // A second press must give the identical rectangle, which an offset added to the current one on
  // each press would not.
  Press(engine::KeyCode::D);
  EXPECT_EQ(panelRect_->GetScreenRect(), once);
}

TEST_F(EnvTestingTest, ShortColourListIsReportedAndLeavesTheSlotWithoutColour) {
  // Leaves two directional textures against one colour texture. This has to come before the first
  // step, because the arrays are built then.
  env_->nightTimecolor.pop_back();
  engine_.Step(1.0 / 60);
  EXPECT_TRUE(engine_.log().ContainsSubstring("night light maps have 2 directional but only 1"));
  // The directional list decides the length: slot 1 still exists, with its direction map and a
  // null colour.
  ASSERT_EQ(env_->nightTimeMaps.size(), 2u);
  EXPECT_EQ(env_->nightTimeMaps[1].lightmapDir, env_->nightTimeDir[1]);
  EXPECT_EQ(env_->nightTimeMaps[1].lightmapColor, nullptr);
}

}  // namespace
