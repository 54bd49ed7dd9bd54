// Every screen of the game at six window sizes, from a 4:3 tablet to a 21:9 phone and a portrait
// window, with the test banner at the top as the window shows it: each control a person can
// press lies inside the screen, takes the press at its centre (nothing else is on top of it
// there, unless a modal panel shuts it away on purpose), stays clear of the other controls of
// its panel, and every label's text fits its box in the font the window draws with.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/window/AdView.h"
#include "app/window/FontAtlas.h"
#include "app/window/TextLayout.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvents.h"

namespace {

struct ScreenSize {
  int width, height;
};
const ScreenSize kSizes[] = {{1024, 768},  {1280, 720},  {1600, 720},
                             {1920, 1080}, {2400, 1080}, {720, 1600}};

struct GameScreen {
  const char* name;
  const char* script;
};

const char* const kToComputer =
    "press OnPressPlay\nwait 3\ngo \"Tutorial Zone\"\nwait 1\nlook Computer\ninteract\nwait 17\n"
    "press OnPressMailBoxIcon\n";

const GameScreen kScreens[] = {
    {"menu", "start\nwait 3\n"},
    {"settings", "start\nwait 3\npress OnPressSettingBtn\n"},
    {"remove ads", "start\nwait 3\npress OnPressSettingBtn\npress OnPressRemoveAds\n"},
    {"workshop", "press OnPressPlay\nwait 4\n"},
    {"computer with a mail", nullptr},
    {"storage during a repair", nullptr},
    {"pause", "press OnPressPlay\nwait 4\npress OnPressPause\n"},
};

std::string ScriptOf(const GameScreen& s) {
  if (s.script) return s.script;
  std::string script = kToComputer;
  if (std::string(s.name) == "storage during a repair")
    script +=
        "mail accept\npress OnPressClosePcPanel\nwait 1\npress OnPressDisasmbling\n"
        "look \"Scout Hatch\"\ninteract\nwait 2\npress OnPressStoragePanel\n"
        "repair \"Scout Hatch\"\nwait 0.5\n";
  return script;
}

// A full-screen backdrop of a modal panel: it carries the panel's name, its face is a child
// named after it, and it takes every press on purpose.
bool IsModalBackdrop(const engine::GameObject& o) {
  return o.transform().Find(o.name() + " Face") != nullptr;
}

// The controls that share a panel with `o`: its nearest ancestor with an image of its own that
// is not a control, or its canvas.
const engine::GameObject* PanelOf(const engine::GameObject& o) {
  for (const engine::Transform* t = o.transform().parent(); t; t = t->parent()) {
    const engine::GameObject& a = t->gameObject();
    if (a.GetComponent<engine::Image>() && !a.GetComponent<engine::Selectable>()) return &a;
    if (!t->parent()) return &a;
  }
  return nullptr;
}

// The modal panel (its backdrop) that `o` belongs to, if any.
const engine::GameObject* ModalAround(const engine::GameObject* o) {
  for (const engine::Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
    if (IsModalBackdrop(t->gameObject())) return &t->gameObject();
  return nullptr;
}

bool IsSelfOrDescendant(const engine::GameObject* hit, const engine::GameObject& o) {
  for (const engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    if (&t->gameObject() == &o) return true;
  return false;
}

std::string PathOf(const engine::GameObject& o) {
  std::string path = o.name();
  for (const engine::Transform* t = o.transform().parent(); t; t = t->parent())
    path = t->gameObject().name() + "/" + path;
  return path;
}

std::string Describe(const engine::Rect& r) {
  std::ostringstream s;
  s << "[" << r.x << "," << r.y << " " << r.width << "x" << r.height << "]";
  return s.str();
}

class HudLayout : public ::testing::TestWithParam<GameScreen> {
 protected:
  static void SetUpTestSuite() {
    font_ = new app::FontAtlas();
    std::string error;
    fontLoaded_ = font_->Load(app::FontAtlas::FindSystemFonts().files, error);
  }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }

  void CheckControls(engine::Engine& e, const std::string& where) {
    const float w = static_cast<float>(e.screenWidth()), h = static_cast<float>(e.screenHeight());
    std::vector<engine::Selectable*> controls;
    for (auto* s : e.FindObjectsOfType<engine::Selectable>())
      if (s->gameObject().activeInHierarchy() && s->IsInteractable()) controls.push_back(s);
    ASSERT_FALSE(controls.empty()) << where;
    auto& events = e.Get<engine::UIEvents>();
    for (engine::Selectable* c : controls) {
      const engine::GameObject& o = c->gameObject();
      const engine::Rect r = o.GetComponent<engine::RectTransform>()->GetScreenRect();
      const std::string what = where + " " + PathOf(o) + " " + Describe(r);
      EXPECT_GE(r.x, -0.5f) << what;
      EXPECT_GE(r.y, -0.5f) << what;
      EXPECT_LE(r.xMax(), w + 0.5f) << what;
      EXPECT_LE(r.yMax(), h + 0.5f) << what;
      const engine::GameObject* top = events.RaycastTop(r.center());
      // A modal panel that the control is not part of shuts it away on purpose.
      if (const engine::GameObject* modal = ModalAround(top);
          modal && !IsSelfOrDescendant(&o, *modal))
        continue;
      EXPECT_TRUE(IsSelfOrDescendant(top, o))
          << what << " is covered at its centre by " << (top ? PathOf(*top) : "nothing");
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        const engine::GameObject& a = controls[i]->gameObject();
        const engine::GameObject& b = controls[j]->gameObject();
        if (PanelOf(a) != PanelOf(b)) continue;
        const engine::Rect ra = a.GetComponent<engine::RectTransform>()->GetScreenRect();
        const engine::Rect rb = b.GetComponent<engine::RectTransform>()->GetScreenRect();
        const float ox = std::min(ra.xMax(), rb.xMax()) - std::max(ra.x, rb.x);
        const float oy = std::min(ra.yMax(), rb.yMax()) - std::max(ra.y, rb.y);
        EXPECT_FALSE(ox > 1 && oy > 1) << where << " " << PathOf(a) << " " << Describe(ra)
                                       << " overlaps " << PathOf(b) << " " << Describe(rb);
      }
  }

  void CheckLabels(engine::Engine& e, const std::string& where) {
    static const std::regex kTags("<[^>]*>");
    int checked = 0;
    for (auto* label : e.FindObjectsOfType<engine::TextLabel>()) {
      if (!label->gameObject().activeInHierarchy() || label->text.empty()) continue;
      auto* rt = label->rectTransform();
      if (!rt) continue;
      const engine::Rect r = rt->GetScreenRect();
      const float px = label->fontSize * rt->screenScale().y;
      const std::string text =
          label->richText ? std::regex_replace(label->text, kTags, "") : label->text;
      const auto lines = app::BreakLines(*font_, text, px, r.width, label->wrap);
      const std::string what = where + " " + PathOf(label->gameObject()) + " \"" + text + "\" " +
                               Describe(r) + " at " + std::to_string(px) + " px";
      for (const std::string& line : lines)
        EXPECT_LE(font_->Measure(line, px), r.width + 1) << what << ": \"" << line << "\"";
      const float block =
          font_->lineHeight(px) * label->lineSpacing * static_cast<float>(lines.size());
      EXPECT_LE(block, r.height + 1) << what << ": " << lines.size() << " lines";
      ++checked;
    }
    EXPECT_GT(checked, 0) << where;
  }

  static app::FontAtlas* font_;
  static bool fontLoaded_;
};

app::FontAtlas* HudLayout::font_ = nullptr;
bool HudLayout::fontLoaded_ = false;

TEST_P(HudLayout, EveryControlIsReachableAndEveryLabelFitsAtEverySize) {
  ASSERT_TRUE(fontLoaded_) << "the window's fonts are not installed";
  const GameScreen& screen = GetParam();
  auto game = window_test::Play(ScriptOf(screen), window_test::TempDir());
  ASSERT_EQ(game->status, 0) << game->out.str();
  engine::Engine& e = *game->engine();
  for (const ScreenSize& size : kSizes) {
    e.SetScreenSize(size.width, size.height);
    // The banner's strip, as the window works it out from the ads on screen.
    app::AdView ads;
    ads.Update(e, size.width, size.height);
    ASSERT_GT(e.screenInsetTop(), 0) << "no test banner on screen";
    const std::string where = std::string(screen.name) + " at " + std::to_string(size.width) + "x" +
                              std::to_string(size.height) + ":";
    CheckControls(e, where);
    CheckLabels(e, where);
    if (std::string(screen.name) == "workshop") {
      // The view's centre, where the crosshair points, is on the look pad: a drag or a click
      // there looks or sprays.
      const engine::GameObject* centre = e.Get<engine::UIEvents>().RaycastTop(
          {static_cast<float>(size.width) / 2, static_cast<float>(size.height) / 2});
      EXPECT_TRUE(centre && centre->name() == "Look Pad")
          << where << " the centre is on " << (centre ? PathOf(*centre) : "nothing");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, HudLayout, ::testing::ValuesIn(kScreens), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

}  // namespace
