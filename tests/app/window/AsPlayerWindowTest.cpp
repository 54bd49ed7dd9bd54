#include <gmock/gmock.h>

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/lib/ScreenButtons.h"
#include "app/window/SdlInput.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "game/player/FirstPersonController.h"
#include "game/ui/UIController.h"
#include "platform/controls/TouchPad.h"

namespace {

using ::testing::HasSubstr;

// A finger event as SDL reports a touch: normalised coordinates from the top left.
SDL_Event Finger(Uint32 type, SDL_FingerID id, engine::Vector2 at, const engine::Engine& e) {
  SDL_Event ev{};
  ev.type = type;
  ev.tfinger.fingerId = id;
  ev.tfinger.x = at.x / static_cast<float>(e.screenWidth());
  ev.tfinger.y = 1.0f - at.y / static_cast<float>(e.screenHeight());
  return ev;
}

void Feed(engine::Engine& e, const SDL_Event& ev) {
  auto pointer =
      app::ToPointerEvent(ev, e.screenWidth(), e.screenHeight(), e.screenWidth(), e.screenHeight());
  ASSERT_TRUE(pointer);
  app::FeedPointer(e, *pointer);
}

float Turned(float a, float b) {
  return std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
}

// On a touch screen one finger holds "Remove Rust" while the other drags the look pad: the
// spray runs on and the view turns by the drag's whole distance.
TEST(TwoFingers, OneHoldsTheSprayWhileTheOtherTurnsTheView) {
  auto game = window_test::Play(
      "start\nframes 5\npress OnPressPlay\nwait 3\nlook \"Sanding Tool\"\ninteract\nframes 40\n"
      "expect carried \"Sanding Tool\"\n",
      window_test::TempDir());
  ASSERT_EQ(game->status, 0) << game->out.str();
  engine::Engine& e = *game->engine();
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) e.Step(1.0 / 60);
  };
  engine::GameObject* rust = app::ReachableButton(e, "OnPointerDownRust");
  ASSERT_TRUE(rust);
  auto pads = e.FindObjectsOfType<platform::controls::TouchPad>();
  ASSERT_FALSE(pads.empty());
  const engine::Vector2 button = app::ScreenCentre(*rust);
  engine::Vector2 look = app::ScreenCentre(pads.front()->gameObject());
  auto* ui = UIController::instance.get();
  auto* body = FirstPersonController::instance.get();
  ASSERT_TRUE(ui && body);
  const float perPixel = 0.0625f * body->m_MouseLook.XSensitivity * pads.front()->Xsensitivity;

  Feed(e, Finger(SDL_FINGERDOWN, 1, button, e));
  frames(2);
  ASSERT_TRUE(ui->rustButtonPressed);
  Feed(e, Finger(SDL_FINGERDOWN, 2, look, e));
  frames(1);
  const float start = body->transform().eulerAngles().y;
  for (int i = 0; i < 12; ++i) {
    look.x += 10;
    Feed(e, Finger(SDL_FINGERMOTION, 2, look, e));
    frames(1);
    EXPECT_TRUE(ui->rustButtonPressed) << "frame " << i;
  }
  EXPECT_NEAR(Turned(start, body->transform().eulerAngles().y), 120 * perPixel, 0.1f);
  // Lifting the look finger leaves the spray held; lifting the other stops it.
  Feed(e, Finger(SDL_FINGERUP, 2, look, e));
  frames(2);
  EXPECT_TRUE(ui->rustButtonPressed);
  Feed(e, Finger(SDL_FINGERUP, 1, button, e));
  frames(2);
  EXPECT_FALSE(ui->rustButtonPressed);
}

class AsPlayerWindow : public window_test::WindowTest {};

// The as-player bot plays the tutorial order to delivery in the real window, its keys and mouse
// pushed as SDL events; the screenshots along the way show the workshop with the crosshair.
TEST_F(AsPlayerWindow, DeliversTheTutorialOrderThroughSdlEvents) {
  const std::string dir = window_test::TempDir();
  const std::string shots = dir + "/shots";
  std::filesystem::create_directories(shots);
  window_test::ProgramResult run = window_test::Tankworks(
      "--as-player --quiet --data-dir '" + dir + "/data' --screenshot '" + shots + "/play.png'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_THAT(run.output, HasSubstr("AUTOPLAY orders delivered: 1,"));

  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(shots))
    files.push_back(entry.path().string());
  ASSERT_GE(files.size(), 10u) << run.output;
  int withCrosshair = 0;
  engine::Log log;
  for (const std::string& file : files) {
    auto picture = engine::Texture2D::Load(file, log);
    ASSERT_TRUE(picture) << file;
    EXPECT_EQ(picture->width(), width());
    // The crosshair's right arm, a few pixels right of the centre, is drawn near white.
    engine::Color32 c = picture->GetPixel(width() / 2 + 8, height() / 2);
    if (c.r > 215 && c.g > 215 && c.b > 215) ++withCrosshair;
  }
  // Panels (the computer, the storage list) cover it at times; the workshop view shows it.
  EXPECT_GE(withCrosshair, static_cast<int>(files.size()) / 2) << withCrosshair;
}

}  // namespace
