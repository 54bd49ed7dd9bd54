/*
 * Draws small UI scenes into the suite's window and checks the colours of the pixels read back.
 * Each test adds objects under the fixture's canvas, steps the engine, draws a frame, and samples
 * it at places computed from the objects' own screen rectangles, so the checks don't depend on a
 * fixed canvas scale. The camera clears to black, which makes black mean that nothing was drawn
 * there. The tests cover clipping by a mask, partial fill and group alpha, rich text tags, and the
 * mixing of sprites, plain images and glyphs in one frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "WindowTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

using window_test::ColourDistance;
using window_test::Frame;

constexpr engine::Color32 kRed{255, 0, 0, 255};
constexpr engine::Color32 kBlack{0, 0, 0, 255};

// A canvas over a black camera view, with images placed in it by the test.
class UiRender : public window_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip or failure in the base class returns only from the base's SetUp, so it has to be
    // asked for here. Going on would set up the view without an open window.
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(view.Init(error)) << error;
    e = window_test::QuietEngine();
    e->SetScreenSize(width(), height());
    e->RegisterScene(0, "Ui", [this](engine::Engine& en) {
      auto* cam = en.CreateGameObject("Main Camera");
      cam->setTag(engine::Camera::kMainCameraTag);
      auto* camera = cam->AddComponent<engine::Camera>();
      camera->clearFlags = engine::Camera::ClearFlags::SolidColor;
      camera->backgroundColor = {0, 0, 0, 1};
      canvas = en.CreateGameObject("Canvas");
      canvas->AddComponent<engine::Canvas>();
      canvas->AddComponent<engine::RectTransform>()->Stretch();
    });
    e->LoadScene(0);
    // One step on the loaded scene before a test adds its own objects to `canvas`.
    e->Step(1.0 / 60.0);
  }

  // Anchors and pivot all lie at one half, so `at` is the offset of the image's centre from its
  // parent's centre, and {0, 0} centres it. Without a colour argument the image is opaque red,
  // which is what kRed is compared with.
  engine::Image* Image(const char* name, engine::GameObject* parent, engine::Vector2 size,
                       engine::Vector2 at, engine::Color color = {1, 0, 0, 1}) {
    auto* o = e->CreateGameObject(name, &parent->transform());
    o->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at,
                                                  size);
    auto* image = o->AddComponent<engine::Image>();
    image->color = color;
    return image;
  }

  app::GameView view;
  std::unique_ptr<engine::Engine> e;
  engine::GameObject* canvas = nullptr;
};

TEST_F(UiRender, RectMaskClipsWhatItsChildrenDraw) {
  // The mask's own image has alpha 0, so the red found inside it can only come from the row.
  auto* list = Image("List", canvas, {200, 200}, {0, 0}, {0, 0, 0, 0});
  list->gameObject().AddComponent<engine::RectMask2D>();
  auto* row = Image("Row", &list->gameObject(), {800, 60}, {0, 0});
  e->Step(1.0 / 60.0);
  const engine::Rect mask = list->rectTransform()->GetScreenRect();
  const engine::Rect wide = row->rectTransform()->GetScreenRect();
  // Both rectangles share a centre, so 100 more in width means at least 50 beyond each edge of the
  // mask. The samples 3 pixels outside it would be red if the row were not clipped.
  ASSERT_GT(wide.width, mask.width + 100);
  Frame f = Draw(view, *e);
  const float y = wide.center().y;
  EXPECT_EQ(f.At(mask.center().x, y), kRed);
  EXPECT_EQ(f.At(mask.x + 2, y), kRed);
  EXPECT_EQ(f.At(mask.x - 3, y), kBlack) << "the row goes on beyond the mask, unseen";
  EXPECT_EQ(f.At(mask.xMax() + 3, y), kBlack);
  // Drawing after the masked list is not clipped.
  auto* after = Image("After", canvas, {60, 60}, {300, 0});
  e->Step(1.0 / 60.0);
  f = Draw(view, *e);
  EXPECT_EQ(f.At(after->rectTransform()->GetScreenRect().center().x, y), kRed);
}

TEST_F(UiRender, FilledImageShowsItsShareAndGroupAlphaFadesIt) {
  auto* bar = Image("Bar", canvas, {400, 40}, {0, 100});
  bar->type = engine::Image::Type::Filled;
  bar->fillMethod = engine::Image::FillMethod::Horizontal;
  bar->setFillAmount(0.25f);
  auto* faded = Image("Faded", canvas, {100, 100}, {0, -150});
  // Red at half alpha over black gives 255 * 0.5, about 128, and the check below allows 2 for
  // rounding.
  faded->gameObject().AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
  e->Step(1.0 / 60.0);
  Frame f = Draw(view, *e);
  const engine::Rect r = bar->rectTransform()->GetScreenRect();
  const float y = r.center().y;
  // The samples at 20% and 30% of the width lie on either side of the 25% fill and show that it
  // starts at the left.
  EXPECT_EQ(f.At(r.x + r.width * 0.2f, y), kRed);
  EXPECT_EQ(f.At(r.x + r.width * 0.3f, y), kBlack);
  EXPECT_EQ(f.At(r.xMax() - 2, y), kBlack);
  const auto half = f.At(faded->rectTransform()->GetScreenRect().center().x,
                         faded->rectTransform()->GetScreenRect().center().y);
  EXPECT_LE(ColourDistance(half, {128, 0, 0, 255}), 2);
}

TEST_F(UiRender, RichTextLabelIsDrawnWithoutItsTagsInTheTaggedColour) {
  auto count = [](const Frame& f, auto pick) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) n += pick(f.At(x, y)) ? 1 : 0;
    return n;
  };
  auto* o = e->CreateGameObject("Label", &canvas->transform());
  o->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                                {600, 120});
  auto* label = o->AddComponent<engine::TextMeshPro>();
  label->color = {1, 0, 0, 1};
  label->fontSize = 60;
  label->text = "<color=#00FF00>WWW</color>";
  e->Step(1.0 / 60.0);
  Frame tagged = Draw(view, *e);
  // Both colour tests want one strong channel and one weak one, so the darker blended pixels at
  // glyph edges are not counted.
  auto green = [](engine::Color32 c) { return c.g > 200 && c.r < 40; };
  auto red = [](engine::Color32 c) { return c.r > 200 && c.g < 40; };
  EXPECT_GT(count(tagged, green), 300);
  EXPECT_EQ(count(tagged, red), 0);
  // The same text as a plain label shows its tags, in the label's own colour: more ink.
  label->richText = false;
  // No step lies between the change of `richText` and this draw, so the draw itself has to pick up
  // the new setting.
  Frame plain = Draw(view, *e);
  EXPECT_EQ(count(plain, green), 0);
  // As plain text the label has 26 characters instead of 3: 15 for the opening tag, 3 for the W's
  // and 8 for the closing tag.
  EXPECT_GT(count(plain, red), count(tagged, green) * 2);
}

TEST_F(UiRender, SpritesPlainImagesAndLabelsDrawnInOneBatchEachShowTheirOwn) {
  // Both sprites are new: the blue one is uploaded while the green quad waits in the batch.
  auto sprite = [](const char* name, engine::Color32 c) {
    return engine::Sprite::Create(engine::Texture2D::Create(4, 4, name, c), name);
  };
  auto* green = Image("Green", canvas, {100, 100}, {-300, 0}, {1, 1, 1, 1});
  green->sprite = sprite("Green", {0, 255, 0, 255});
  auto* blue = Image("Blue", canvas, {100, 100}, {300, 0}, {1, 1, 1, 1});
  blue->sprite = sprite("Blue", {0, 0, 255, 255});
  auto* o = e->CreateGameObject("Label", &canvas->transform());
  o->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 150},
                                                {400, 100});
  auto* label = o->AddComponent<engine::TextMeshPro>();
  label->color = {1, 0, 0, 1};
  label->fontSize = 60;
  label->text = "WWW";
  // This image has no sprite and is created after the label, so it must come out in its flat
  // colour and not pick up a texture used before it.
  auto* yellow = Image("Yellow", canvas, {100, 100}, {0, 0}, {1, 1, 0, 1});
  e->Step(1.0 / 60.0);
  const Frame f = Draw(view, *e);
  auto centre = [&f](const engine::Image* image) {
    const engine::Rect r = image->rectTransform()->GetScreenRect();
    return f.At(r.center().x, r.center().y);
  };
  EXPECT_EQ(centre(green), (engine::Color32{0, 255, 0, 255}));
  EXPECT_EQ(centre(yellow), (engine::Color32{255, 255, 0, 255}));
  EXPECT_EQ(centre(blue), (engine::Color32{0, 0, 255, 255}));
  // The label is glyphs in its colour, not its quads filled: most of the box round the ink of
  // three W's is background.
  const engine::Rect r = o->GetComponent<engine::RectTransform>()->GetScreenRect();
  // The box starts inside out, with the minima at the frame's size and the maxima at -1, so the
  // first ink pixel sets all four sides.
  int ink = 0, x0 = f.width, x1 = -1, y0 = f.height, y1 = -1;
  for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
    for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
      const engine::Color32 c = f.At(x, y);
      if (c.r < 200 || c.g > 40 || c.b > 40) continue;
      ++ink;
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  // Enough ink also means the box round it is a real one before its area is used.
  ASSERT_GT(ink, 300);
  // Filled quads would cover nearly the whole box. A box of 100 by 50 pixels, for example, may
  // hold fewer than 3000 ink pixels.
  EXPECT_LT(ink, (x1 - x0 + 1) * (y1 - y0 + 1) * 6 / 10);
}

}  // namespace
