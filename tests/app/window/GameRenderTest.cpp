#include <gtest/gtest.h>

#include "WindowTestSupport.h"
#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"

namespace {

using window_test::ColourDistance;
using window_test::Frame;
using window_test::Play;
using window_test::TempDir;
using window_test::ToColor32;

class GameRender : public window_test::WindowTest {};

// The active, interactable button wired to `handler`, as a player finds it on screen.
engine::GameObject* ButtonWiredTo(engine::Engine& e, const std::string& handler) {
  for (const auto& o : e.objects()) {
    auto* binding = o->GetComponent<content::HandlerBinding>();
    auto* button = o->GetComponent<engine::Button>();
    if (binding && button && binding->handler == handler && o->activeInHierarchy() &&
        button->IsInteractable())
      return o.get();
  }
  return nullptr;
}

// The button's image is drawn in its colour times the button's tint exactly over the rectangle
// the UI state gives it: just inside each corner the colour is there, just outside it is not.
void ExpectButtonWhereTheUiSays(const Frame& f, engine::Engine& e, engine::GameObject& button) {
  auto* rect = button.GetComponent<engine::RectTransform>();
  auto* image = button.GetComponent<engine::Image>();
  auto* control = button.GetComponent<engine::Button>();
  ASSERT_TRUE(rect && image && control);
  const engine::Rect r = rect->GetScreenRect();
  ASSERT_GT(r.width, 20);
  ASSERT_GT(r.height, 20);
  ASSERT_GE(r.x, 6);
  ASSERT_LE(r.xMax(), f.width - 6);
  ASSERT_GE(r.y, 6);
  ASSERT_LE(r.yMax(), f.height - 6);
  // Nothing covers it: the toolkit's own hit test finds the button at its corners.
  auto& events = e.Get<engine::UIEvents>();
  const engine::Color tint = control->currentColor();
  const engine::Color c = image->color;
  const engine::Color32 want = ToColor32({c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a});
  const float in = 4, out = 5;
  const engine::Vector2 inside[] = {{r.x + in, r.y + in},
                                    {r.xMax() - in, r.y + in},
                                    {r.x + in, r.yMax() - in},
                                    {r.xMax() - in, r.yMax() - in}};
  for (const auto& p : inside) {
    EXPECT_EQ(events.RaycastTop(p), &button) << "at " << p.x << "," << p.y;
    EXPECT_LE(ColourDistance(f.At(p.x, p.y), want), 3) << "inside at " << p.x << "," << p.y;
  }
  const engine::Vector2 outside[] = {{r.x - out, r.center().y},
                                     {r.xMax() + out, r.center().y},
                                     {r.center().x, r.y - out},
                                     {r.center().x, r.yMax() + out}};
  for (const auto& p : outside)
    EXPECT_GT(ColourDistance(f.At(p.x, p.y), want), 12) << "outside at " << p.x << "," << p.y;
}

TEST_F(GameRender, MenuIsDrawnWithItsButtonsWhereTheUiStateSays) {
  auto game = Play("start\nframes 10\nexpect scene 0\n", TempDir());
  ASSERT_EQ(game->status, 0) << game->out.str();
  engine::Engine& e = *game->engine();
  app::GameView view;
  std::string error;
  ASSERT_TRUE(view.Init(error)) << error;
  Frame f = Draw(view, e);
  // Not blank: the display tank, its lighting and the labels make many colours.
  EXPECT_GT(f.DistinctColours(), 100);
  EXPECT_LT(f.LargestColourShare(), 0.9);
  for (const char* handler : {"OnPressPlay", "OnPressSettingBtn"}) {
    SCOPED_TRACE(handler);
    engine::GameObject* button = ButtonWiredTo(e, handler);
    ASSERT_NE(button, nullptr);
    ExpectButtonWhereTheUiSays(f, e, *button);
  }
  // The label on the Play button is drawn: its middle holds lighter pixels than the button.
  engine::Rect play =
      ButtonWiredTo(e, "OnPressPlay")->GetComponent<engine::RectTransform>()->GetScreenRect();
  int light = 0;
  for (float x = play.center().x - 40; x < play.center().x + 40; x += 1) {
    auto px = f.At(x, play.center().y);
    light += (px.r > 230 && px.g > 230 && px.b > 230) ? 1 : 0;
  }
  EXPECT_GT(light, 3);
}

TEST_F(GameRender, SettingsPanelDrawnAfterItsButtonIsPressed) {
  auto game = Play("start\nframes 5\npress OnPressSettingBtn\nframes 2\n", TempDir());
  ASSERT_EQ(game->status, 0) << game->out.str();
  engine::Engine& e = *game->engine();
  app::GameView view;
  std::string error;
  ASSERT_TRUE(view.Init(error)) << error;
  Frame f = Draw(view, e);
  engine::GameObject* close = ButtonWiredTo(e, "OnCloseSetting");
  ASSERT_NE(close, nullptr);
  ExpectButtonWhereTheUiSays(f, e, *close);
}

}  // namespace
