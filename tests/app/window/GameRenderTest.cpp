#include <gtest/gtest.h>

#include <functional>

#include "WindowTestSupport.h"
#include "content/HandlerBinding.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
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

// Into the workshop, the tutorial order accepted, the sander in hand and the view resting on a
// part of the tank.
constexpr const char* kSanderOnTheBarrel = R"(press OnPressPlay
wait 3
expect scene 1
go "Tutorial Zone"
wait 14
expect mail 0
look Computer
interact
press OnPressMailBoxIcon
mail accept
expect spawned true
press OnPressCloseMailBoxPanel
press OnPressClosePcPanel
look "Sanding Tool"
interact
expect carried "Sanding Tool"
look "Scout Barrel"
expect hovered "Scout Barrel"
wait 1
)";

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

// The button's image covers exactly the rectangle the UI state gives it: the toolkit's own hit
// test finds the button just inside its corners, and drawing it in another colour changes the
// pixels inside the rectangle and none of those just outside. Where it is opaque, the pixels are
// its colour times the button's tint.
void ExpectButtonWhereTheUiSays(const Frame& f, engine::Engine& e, engine::GameObject& button,
                                const std::function<Frame()>& draw) {
  auto* rect = button.GetComponent<engine::RectTransform>();
  auto* image = button.GetComponent<engine::Image>();
  auto* control = button.GetComponent<engine::Button>();
  ASSERT_TRUE(rect && image && control);
  const engine::Rect r = rect->GetScreenRect();
  ASSERT_GT(r.width, 20);
  ASSERT_GT(r.height, 20);
  ASSERT_GE(r.x, 10);
  ASSERT_LE(r.xMax(), f.width - 10);
  ASSERT_GE(r.y, 10);
  ASSERT_LE(r.yMax(), f.height - 10);
  auto& events = e.Get<engine::UIEvents>();
  const float in = 4;
  const engine::Vector2 inside[] = {{r.x + in, r.y + in},
                                    {r.xMax() - in, r.y + in},
                                    {r.x + in, r.yMax() - in},
                                    {r.xMax() - in, r.yMax() - in}};
  for (const auto& p : inside) EXPECT_EQ(events.RaycastTop(p), &button) << p.x << "," << p.y;

  const engine::Color c = image->color;
  const engine::Color tint = control->currentColor();
  if (c.a * tint.a >= 1.0f) {
    const engine::Color32 want = ToColor32({c.r * tint.r, c.g * tint.g, c.b * tint.b, 1});
    for (const auto& p : inside)
      EXPECT_LE(ColourDistance(f.At(p.x, p.y), want), 3) << "at " << p.x << "," << p.y;
  }
  image->color = {c.r > 0.5f ? 0.0f : 1.0f, c.g > 0.5f ? 0.0f : 1.0f, c.b > 0.5f ? 0.0f : 1.0f,
                  c.a};
  Frame recoloured = draw();
  image->color = c;
  const engine::Rect core{r.x + 2, r.y + 2, r.width - 4, r.height - 4};
  const int area = static_cast<int>(core.width) * static_cast<int>(core.height);
  // The label on it may hide a few pixels; the rest of the face changes.
  EXPECT_GT(recoloured.ChangedPixels(f, core, 8), area * 8 / 10);
  const engine::Rect around[] = {{r.x - 9, r.y - 9, 6, r.height + 18},
                                 {r.xMax() + 3, r.y - 9, 6, r.height + 18},
                                 {r.x - 9, r.y - 9, r.width + 18, 6},
                                 {r.x - 9, r.yMax() + 3, r.width + 18, 6}};
  for (const auto& band : around) EXPECT_EQ(recoloured.ChangedPixels(f, band, 0), 0);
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
    ExpectButtonWhereTheUiSays(f, e, *button, [&] { return Draw(view, e); });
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
  ExpectButtonWhereTheUiSays(f, e, *close, [&] { return Draw(view, e); });
}

// The workshop is a long way into the game; its tests share one played game. The sanding test
// changes the part, the HUD test only looks, so either order holds.
class WorkshopRender : public window_test::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    game_ = Play(kSanderOnTheBarrel, TempDir()).release();
  }
  static void TearDownTestSuite() {
    delete game_;
    game_ = nullptr;
    WindowTest::TearDownTestSuite();
  }
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(game_ && game_->engine());
    ASSERT_EQ(game_->status, 0) << game_->out.str();
    std::string error;
    ASSERT_TRUE(view.Init(error)) << error;
  }
  engine::Engine& game() { return *game_->engine(); }
  app::ScenarioRunner& runner() { return *game_->runner; }

  app::GameView view;
  static window_test::PlayedGame* game_;
};

window_test::PlayedGame* WorkshopRender::game_ = nullptr;

TEST_F(WorkshopRender, HudButtonsAndTheCarriedToolAreDrawn) {
  engine::Engine& e = game();
  Frame f = Draw(view, e);
  EXPECT_GT(f.DistinctColours(), 300);
  EXPECT_LT(f.LargestColourShare(), 0.5);
  for (const char* handler : {"OnPressTankPartsPanel", "OnPressStoragePanel"}) {
    SCOPED_TRACE(handler);
    engine::GameObject* button = ButtonWiredTo(e, handler);
    ASSERT_NE(button, nullptr);
    ExpectButtonWhereTheUiSays(f, e, *button, [&] { return Draw(view, e); });
  }
  EXPECT_GE(view.scene().viewModelDraws(), 1) << "the sander in hand";
}

TEST_F(WorkshopRender, SandedPartShowsItInItsOverlayPixels) {
  engine::Engine& e = game();
  engine::GameObject* barrel = e.Find("Scout Barrel");
  ASSERT_NE(barrel, nullptr);
  auto* renderer = barrel->GetComponentInChildren<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_GE(renderer->materialCount(), 2u) << "a look and the painting overlay";
  const auto mask = renderer->material(1)->mainTexture();
  ASSERT_NE(mask, nullptr);
  Frame before = Draw(view, e);
  // Around the crosshair, where the view ray rests on the part and the spray lands.
  const engine::Rect region{before.width / 2.0f - 50, before.height / 2.0f - 50, 100, 100};
  // Standing still changes nothing there: the later difference is the sanding.
  ASSERT_TRUE(runner().Do("wait 1"));
  Frame still = Draw(view, e);
  EXPECT_LT(still.ChangedPixels(before, region, 6), 50);

  const auto version = mask->version();
  ASSERT_TRUE(runner().Do("down OnPointerDownRust"));
  ASSERT_TRUE(runner().Do("wait 2"));
  ASSERT_TRUE(runner().Do("up OnPointerUpRust"));
  // Let the dust settle so only the surface is compared.
  ASSERT_TRUE(runner().Do("wait 1.5"));
  EXPECT_GT(mask->version(), version);
  Frame sanded = Draw(view, e);
  EXPECT_GT(sanded.ChangedPixels(still, region, 12), 500);
}

}  // namespace
