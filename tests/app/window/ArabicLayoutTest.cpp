// Arabic labels drawn by the UI renderer against a reference layout from HarfBuzz, which shapes
// the logical text itself (a standard shaping stack, used here only). The renderer draws the
// game's fixed, visual-order text; the comparison is glyph by glyph in the same font: the same
// glyphs (same outline and advance) in the same left-to-right order, and each glyph's left edge,
// measured from the line's left end as a share of the line's width, within 2 % of the reference's.
#include <hb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/window/FontAtlas.h"
#include "app/window/UiRenderer.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/text/ArabicFixer.h"

namespace {

constexpr double kTolerance = 0.02;  // of the line's width

struct RefGlyph {
  hb_codepoint_t glyph;
  double x;  // left edge, from the line's left end
};

// HarfBuzz's layout of one logical line: glyphs in visual order with their pen positions.
class Reference {
 public:
  explicit Reference(const std::string& file) {
    blob_ = hb_blob_create_from_file(file.c_str());
    face_ = hb_face_create(blob_, 0);
    font_ = hb_font_create(face_);
  }
  ~Reference() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
  }
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  std::string Name(hb_codepoint_t glyph) const {
    char name[64] = {};
    hb_font_get_glyph_name(font_, glyph, name, sizeof name);
    return name;
  }
  bool Has(hb_codepoint_t cp) const {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(font_, cp, &g) != 0;
  }
  hb_codepoint_t GlyphOf(hb_codepoint_t cp) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font_, cp, &g);
    return g;
  }
  // Fonts keep a presentation-form code point's glyph and the glyph their own shaping picks for
  // the same letter form as two copies, the same outline (or a composite of it) under two ids:
  // glyphs match when they advance alike and their boxes agree within 5 % of the em.
  bool SameGlyph(hb_codepoint_t a, const RefGlyph& ref) const {
    const hb_codepoint_t b = ref.glyph;
    if (a == b) return true;
    if (hb_font_get_glyph_h_advance(font_, a) != hb_font_get_glyph_h_advance(font_, b))
      return false;
    hb_glyph_extents_t ea{}, eb{};
    if (!hb_font_get_glyph_extents(font_, a, &ea) || !hb_font_get_glyph_extents(font_, b, &eb))
      return false;
    const int slack = static_cast<int>(hb_face_get_upem(face_)) / 20;
    return std::abs(ea.x_bearing - eb.x_bearing) <= slack &&
           std::abs(ea.y_bearing - eb.y_bearing) <= slack &&
           std::abs(ea.width - eb.width) <= slack && std::abs(ea.height - eb.height) <= slack;
  }
  // HarfBuzz shapes one direction at a time; the line is split as the bidirectional algorithm
  // resolves it for these texts: runs of Latin words (with the spaces between them) left to
  // right, the rest right to left, and the runs placed from the right in reading order.
  std::vector<RefGlyph> Shape(const std::string& logical, double& width) const {
    struct Run {
      std::string text;
      bool latin;
    };
    std::vector<Run> runs;
    const auto isLatin = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    for (std::size_t i = 0; i < logical.size();) {
      std::size_t j = i;
      const bool latin = isLatin(logical[i]);
      if (latin) {
        // Letters, and spaces only when Latin letters follow them.
        while (j < logical.size() &&
               (isLatin(logical[j]) ||
                (logical[j] == ' ' && j + 1 < logical.size() && isLatin(logical[j + 1]))))
          ++j;
      } else {
        while (j < logical.size() && !isLatin(logical[j])) ++j;
      }
      runs.push_back({logical.substr(i, j - i), latin});
      i = j;
    }
    std::vector<RefGlyph> out;
    double pen = 0;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      hb_buffer_t* buffer = hb_buffer_create();
      hb_buffer_add_utf8(buffer, run->text.c_str(), static_cast<int>(run->text.size()), 0, -1);
      hb_buffer_set_direction(buffer, run->latin ? HB_DIRECTION_LTR : HB_DIRECTION_RTL);
      hb_buffer_set_script(buffer, run->latin ? HB_SCRIPT_LATIN : HB_SCRIPT_ARABIC);
      hb_buffer_set_language(buffer, hb_language_from_string(run->latin ? "en" : "ar", -1));
      hb_shape(font_, buffer, nullptr, 0);
      unsigned int n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
      for (unsigned int i = 0; i < n; ++i) {
        // Marks sit on their letter with no advance of their own; the renderer draws none here.
        if (pos[i].x_advance != 0) out.push_back({info[i].codepoint, pen});
        pen += pos[i].x_advance;
      }
      hb_buffer_destroy(buffer);
    }
    width = pen;
    return out;
  }

 private:
  hb_blob_t* blob_ = nullptr;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
};

class ArabicLayout : public window_test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(ui.Init(error)) << error;
    e = window_test::QuietEngine();
    e->SetScreenSize(width(), height());
    e->RegisterScene(0, "Ui", [this](engine::Engine& en) {
      canvas = en.CreateGameObject("Canvas");
      canvas->AddComponent<engine::Canvas>();
      canvas->AddComponent<engine::RectTransform>()->Stretch();
    });
    e->LoadScene(0);
    e->Step(1.0 / 60.0);
  }

  // Draws `visual` in a label `w` pixels wide and returns its glyphs, line by line from the top.
  std::vector<std::vector<app::UiRenderer::PlacedGlyph>> Draw(const std::string& visual, float w,
                                                              float* screenWidth = nullptr) {
    auto* o = e->CreateGameObject("Label", &canvas->transform());
    o->AddComponent<engine::RectTransform>()->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                                  {w, 300});
    auto* label = o->AddComponent<engine::Text>();
    label->text = visual;
    label->fontSize = 30;
    label->wrap = true;
    label->alignment = engine::TextAnchor::MiddleLeft;
    e->Step(1.0 / 60.0);
    if (screenWidth) *screenWidth = o->GetComponent<engine::RectTransform>()->GetScreenRect().width;
    std::vector<app::UiRenderer::PlacedGlyph> glyphs;
    ui.CaptureGlyphs(&glyphs);
    ui.Draw(*e, width(), height());
    ui.CaptureGlyphs(nullptr);
    e->Destroy(o);
    e->Step(1.0 / 60.0);
    std::vector<std::vector<app::UiRenderer::PlacedGlyph>> lines;
    for (const auto& g : glyphs) {
      if (lines.empty() || std::fabs(lines.back().front().y - g.y) > 0.5f) lines.emplace_back();
      lines.back().push_back(g);
    }
    return lines;
  }

  app::UiRenderer ui;
  std::unique_ptr<engine::Engine> e;
  engine::GameObject* canvas = nullptr;
};

struct Case {
  const char* name;
  std::string logical;
  float width;  // of the label, in pixels
};

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  for (std::size_t i = 0;;) {
    const std::size_t sp = text.find(' ', i);
    words.push_back(text.substr(i, sp == std::string::npos ? std::string::npos : sp - i));
    if (sp == std::string::npos) return words;
    i = sp + 1;
  }
}

TEST_F(ArabicLayout, MatchesHarfBuzzGlyphOrderAndPositions) {
  const std::string fontFile = app::FontAtlas::FindSystemFonts().files.front();
  Reference reference(fontFile);
  if (!reference.Has(0xFEDF) || !reference.Has(0x0661))
    GTEST_SKIP() << fontFile << " has no Arabic presentation forms";

  // Digits are written as Eastern Arabic digits, as the fixer's default setting does.
  const std::vector<Case> cases = {
      {"one word", "العربية", 1200},
      {"a sentence", "امشِ إلى المنطقة المحددة في الورشة.", 1200},
      {"Latin words and numbers", "اضغط Disassembly ثم خذ ٣ قطع (مثل Turret)", 1200},
      {"a wrapped paragraph", "افتح الحاسوب واقبل الطلب في بريدك ثم أغلق الحاسوب واذهب إلى الدبابة",
       430},
  };
  // Reference units per pixel, from one word drawn on its own.
  double unitsPerPixel = 0;
  {
    double refWidth = 0;
    reference.Shape("العربية", refWidth);
    const auto drawn = Draw(platform::ArabicFixer::Fix("العربية", false, true), 1200);
    ASSERT_EQ(drawn.size(), 1u);
    unitsPerPixel = refWidth / (drawn[0].back().x + drawn[0].back().advance - drawn[0].front().x);
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string visual = platform::ArabicFixer::Fix(c.logical, false, true);
    float labelPixels = 0;
    const auto lines = Draw(visual, c.width, &labelPixels);
    // The reference wraps the logical words greedily at the label's width: the first words read
    // fill the first line.
    std::vector<std::string> expected;
    for (const std::string& word : Words(c.logical)) {
      double w = 0;
      if (!expected.empty()) reference.Shape(expected.back() + " " + word, w);
      if (expected.empty() || w / unitsPerPixel > labelPixels)
        expected.push_back(word);
      else
        expected.back() += " " + word;
    }
    ASSERT_EQ(lines.size(), expected.size());
    float right = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      SCOPED_TRACE("line " + std::to_string(l));
      const auto& drawn = lines[l];
      double refWidth = 0;
      const std::vector<RefGlyph> ref = reference.Shape(expected[l], refWidth);
      // Spaces are glyphs for both; the renderer draws one glyph per shaped code point.
      ASSERT_EQ(drawn.size(), ref.size());
      const double x0 = drawn.front().x;
      const double ourWidth = drawn.back().x + drawn.back().advance - x0;
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_TRUE(reference.SameGlyph(reference.GlyphOf(drawn[i].codepoint), ref[i]))
            << "glyph " << i << ": U+" << std::hex << drawn[i].codepoint << std::dec << " ("
            << reference.Name(reference.GlyphOf(drawn[i].codepoint)) << ") drawn, "
            << reference.Name(ref[i].glyph) << " in the reference";
        EXPECT_NEAR((drawn[i].x - x0) / ourWidth, ref[i].x / refWidth, kTolerance) << "glyph " << i;
      }
      // Right-aligned: every line ends at the same right edge.
      const float end = drawn.back().x + drawn.back().advance;
      if (l == 0) right = end;
      EXPECT_NEAR(end, right, 1.0f);
    }
  }
}

}  // namespace
