#include <gmock/gmock.h>

#include <SDL.h>

#include <cmath>
#include <string>

#include "WindowTestSupport.h"
#include "app/lib/ScreenButtons.h"
#include "app/window/SdlInput.h"
#include "engine/core/Engine.h"
#include "game/player/FirstPersonController.h"
#include "game/ui/UIController.h"
#include "platform/controls/TouchPad.h"

namespace {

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
  auto* ui = game::UIController::instance.get();
  auto* body = game::FirstPersonController::instance.get();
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

}  // namespace
