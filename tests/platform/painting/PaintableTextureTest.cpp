/*
 * Runs a paint mask through its public calls and checks the published RGBA bytes, the remaining
 * count, the revision and the log. The mask starts in a rust removal stage, where sanding lowers
 * alpha, and AdvanceStage moves it to a painting stage, where coats raise alpha; 128 is the
 * threshold in both. Expected results come from a copy of the starting pixels, a twin mask built
 * from the same settings, or a separate count over the bytes. Several tests depend on call order,
 * because reading texels builds a mask whose content has been deferred, and so changes what
 * built() and remaining() report.
 */
#include "platform/painting/PaintableTexture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace platform::painting {
namespace {

using engine::Color32;
using engine::Vector2;

// Shared fixture whose log is a member, so it outlives the textures that the test bodies create on
// the stack and pass it to.
class PaintableTextureTest : public testing::Test {
 protected:
  void SetUp() override {
    // Echo is turned off and capture turned on before any texture exists, so messages logged by a
    // constructor can be searched too.
    log.SetEcho(nullptr);
    log.StartCapture();
  }

  // The fixed seed makes two textures with equal arguments start with identical rust, which the
  // tests comparing twins rely on. Inside the fixture this method hides the plain name, so the
  // type is written as PaintableTexture::Settings.
  PaintableTexture::Settings Settings(int w, int h, float amount) {
    PaintableTexture::Settings s;
    s.width = w;
    s.height = h;
    s.rust.amount = amount;
    s.rust.patchSize = 0.25f;
    s.seed = 7;
    return s;
  }

  // Independent count of texels needing work, read straight from the published pixels.
  static int OracleRemaining(const PaintableTexture& t) {
    // Alpha is the fourth byte of each texel, hence the start at 3 and the step of 4. Opaque
    // texels are the work left while removing rust but the work done while painting, so the result
    // flips with the stage.
    int opaque = 0;
    auto px = t.rgba();
    for (std::size_t i = 3; i < px.size(); i += 4) opaque += px[i] >= 128 ? 1 : 0;
    return t.stage() == PaintableTexture::Stage::RustRemoval ? opaque : t.texelCount() - opaque;
  }

  // Half a texel is added to reach the centre: texel 32 of 64 maps to 32.5 / 64 = 0.5078, not 0.5.
  static Vector2 TexelUv(const PaintableTexture& t, int x, int y) {
    return {(x + 0.5f) / t.width(), (y + 0.5f) / t.height()};
  }

  // Tests a point against the footprint's ellipse with the rim itself counted as outside. Chart
  // and wrapping are ignored, so it suits only spots that lie wholly within the mask.
  static bool InsideEllipse(const UvFootprint& f, Vector2 uv) {
    float du = (uv.x - f.centre.x) / f.radius.x, dv = (uv.y - f.centre.y) / f.radius.y;
    return du * du + dv * dv < 1.0f;
  }

  engine::Log log;
};

TEST_F(PaintableTextureTest, RepeatedStampsAreNeededAndNothingOutsideTheFootprintChanges) {
  PaintableTexture texture(log, Settings(64, 64, 1.0f));
  // The bytes are copied because rgba() is a view of the live pixels and would change along with
  // the stamps.
  const std::vector<std::uint8_t> start(texture.rgba().begin(), texture.rgba().end());
  Brush sander = Brush::Sander(1.0f, 0.2f);
  // Full hardness gives the spot no soft rim, so texels just inside the edge are worked as well
  // and the inside test can be exact.
  sander.hardness = 1.0f;
  UvFootprint spot = UvFootprint::Circle({0.5f, 0.5f}, 0.1f);

  int inside = 0, stillRustyAfterOne = 0;
  ASSERT_TRUE(texture.Stamp(sander, spot).accepted);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Byte offset of the texel in row order; adding 3 reaches its alpha.
      std::size_t o = (static_cast<std::size_t>(y) * 64 + x) * 4;
      bool changed = texture.rgba()[o + 3] != start[o + 3];
      if (InsideEllipse(spot, TexelUv(texture, x, y))) {
        ++inside;
        EXPECT_TRUE(changed) << x << "," << y;
        if (texture.rgba()[o + 3] >= 128) ++stillRustyAfterOne;
      } else {
        EXPECT_FALSE(changed) << x << "," << y;
      }
    }
  }
  // Guards against a vacuous pass: a radius of 0.1 on 64 texels is 6.4 texels, an area of about
  // 129.
  ASSERT_GT(inside, 100);
  EXPECT_GT(stillRustyAfterOne, inside / 2) << "one light stamp must not clear heavy rust";

  // Five more make six stamps of strength 0.2, enough to bring each texel inside below 128 while
  // those outside keep their starting alpha.
  for (int i = 0; i < 5; ++i) texture.Stamp(sander, spot);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::size_t o = (static_cast<std::size_t>(y) * 64 + x) * 4;
      if (InsideEllipse(spot, TexelUv(texture, x, y))) {
        EXPECT_LT(texture.rgba()[o + 3], 128) << x << "," << y;
      } else {
        EXPECT_EQ(texture.rgba()[o + 3], start[o + 3]) << x << "," << y;
      }
    }
  }
  // With an amount of 1 the whole mask starts rusty, so exactly the texels inside the spot have
  // left the count.
  EXPECT_EQ(texture.remaining(), 64 * 64 - inside);
}

TEST_F(PaintableTextureTest, SoftBrushWorksTheCentreHarderThanTheRim) {
  PaintableTexture texture(log, Settings(64, 64, 1.0f));
  // Same settings and seed, so the twin supplies the alpha each texel had before the stamp.
  PaintableTexture untouched(log, Settings(64, 64, 1.0f));
  Brush sander = Brush::Sander(1.0f, 0.1f);
  sander.hardness = 0.0f;
  // The radius is 12.8 texels. Texel 43 has its centre 11.5 texels from the middle, about 0.9 of
  // the way out, so it is still reached but only weakly.
  texture.Stamp(sander, UvFootprint::Circle({0.5f, 0.5f}, 0.2f));
  // Texel 32 is next to the centre, texel 43 close to the rim.
  auto removed = [&](int x) { return untouched.Pixel(x, 32).a - texture.Pixel(x, 32).a; };
  EXPECT_GT(removed(32), removed(43));
  EXPECT_GT(removed(43), 0);
}

// Stamps the same seam spot twice, once confined to a chart and once with the full square as chart
// and wrapping on, then compares both with one starting copy, which serves both masks because
// their settings match.
TEST_F(PaintableTextureTest, StampsStayInsideTheirChartAndWrapOnlyWhenAsked) {
  PaintableTexture texture(log, Settings(60, 40, 1.0f));
  PaintableTexture wrapped(log, Settings(60, 40, 1.0f));
  const std::vector<std::uint8_t> start(texture.rgba().begin(), texture.rgba().end());
  Brush sander = Brush::Sander(1.0f, 1.0f);

  // The spot covers u from -0.08 to 0.12, so part of it hangs over the left edge.
  UvFootprint clipped = UvFootprint::Circle({0.02f, 0.5f}, 0.1f);
  clipped.chart = {0.0f, 0.25f, 0.5f, 0.75f};
  texture.Stamp(sander, clipped);
  UvFootprint ring = clipped;
  ring.chart = {0.0f, 0.0f, 1.0f, 1.0f};
  ring.wrapU = true;
  wrapped.Stamp(sander, ring);

  bool rightEdgeWorked = false;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      std::size_t o = (static_cast<std::size_t>(y) * 60 + x) * 4;
      if (!clipped.chart.Contains(TexelUv(texture, x, y))) {
        EXPECT_EQ(texture.rgba()[o + 3], start[o + 3]) << x << "," << y;
      }
      // One changed texel in the last column is enough. Its centre is at u = 59.5 / 60 = 0.992,
      // which wraps to -0.008 and lies 0.028 from the spot's centre, well within the radius of
      // 0.1.
      if (x == 59 && wrapped.rgba()[o + 3] != start[o + 3]) rightEdgeWorked = true;
    }
  }
  EXPECT_EQ(texture.Pixel(59, 20).a, start[(20 * 60 + 59) * 4 + 3]);
  EXPECT_TRUE(rightEdgeWorked) << "a spot on the seam must continue across it";
}

// Checks that a refused stamp leaves pixels, count and revision alone, then that the same brush
// works once the stage has moved on.
TEST_F(PaintableTextureTest, PaintDoesNotTakeOnRustUntilTheStageAdvances) {
  PaintableTexture texture(log, Settings(32, 32, 0.5f));
  const std::vector<std::uint8_t> start(texture.rgba().begin(), texture.rgba().end());
  const int remaining = texture.remaining();
  const auto revision = texture.revision();
  Brush paint = Brush::Paint({200, 10, 10, 255}, 1.0f, 1.0f);

  StampOutcome refused = texture.Stamp(paint, UvFootprint::Circle({0.5f, 0.5f}, 0.5f));
  EXPECT_FALSE(refused.accepted);
  EXPECT_EQ(refused.texelsChanged, 0);
  EXPECT_EQ(std::vector<std::uint8_t>(texture.rgba().begin(), texture.rgba().end()), start);
  EXPECT_EQ(texture.remaining(), remaining);
  EXPECT_EQ(texture.revision(), revision);

  // Advancing replaces the rust with an empty coat: alpha drops to 0 everywhere and all texels
  // count as work again, including those that had no rust.
  texture.AdvanceStage();
  EXPECT_EQ(texture.stage(), PaintableTexture::Stage::Painting);
  EXPECT_EQ(texture.remaining(), texture.texelCount()) << "re-armed as unpainted";
  EXPECT_EQ(texture.Pixel(5, 5).a, 0);
  StampOutcome painted = texture.Stamp(paint, UvFootprint::Circle({0.5f, 0.5f}, 0.2f));
  EXPECT_TRUE(painted.accepted);
  EXPECT_GT(painted.texelsChanged, 0);
  // At strength 1 a single stamp lays a full coat in the middle, so the brush colour appears
  // unmixed with alpha 255.
  EXPECT_EQ(texture.Pixel(16, 16), (Color32{200, 10, 10, 255}));
  EXPECT_LT(texture.remaining(), texture.texelCount());

  texture.AdvanceStage();
  EXPECT_EQ(texture.stage(), PaintableTexture::Stage::Painting);
  EXPECT_EQ(texture.Pixel(16, 16).a, 255) << "advancing the last stage keeps the paint";
}

TEST_F(PaintableTextureTest, CoatsMixAndSandingStripsPaint) {
  PaintableTexture texture(log, Settings(32, 32, 0.5f));
  texture.AdvanceStage();
  UvFootprint spot = UvFootprint::Circle({0.5f, 0.5f}, 0.2f);
  Brush red = Brush::Paint({240, 0, 0, 255}, 1.0f, 0.4f);
  red.hardness = 1.0f;
  // Copying red keeps its strength and hardness, so the two coats differ in colour alone.
  Brush blue = red;
  blue.color = {0, 0, 240, 255};

  texture.Stamp(red, spot);
  // Alpha holds the coverage: 0.4 * 255 = 102, below the threshold of 128, so the texel is still
  // to be painted.
  EXPECT_EQ(texture.Pixel(16, 16), (Color32{240, 0, 0, 102}));
  EXPECT_EQ(texture.remaining(), texture.texelCount()) << "0.4 of a coat is not painted yet";
  texture.Stamp(blue, spot);
  // The second coat adds another 102 for an alpha of 204. Blue is then 102 / 204, half of the
  // paint, so red falls from 240 to 120 and blue rises from 0 to 120.
  Color32 mixed = texture.Pixel(16, 16);
  EXPECT_EQ(mixed.a, 204);
  EXPECT_EQ(mixed.r, 120);
  EXPECT_EQ(mixed.b, 120);
  // Holds the number of texels still to do, which falls because 204 is past the threshold.
  const int painted = texture.remaining();
  EXPECT_LT(painted, texture.texelCount());

  Brush sander = Brush::Sander(1.0f, 1.0f);
  sander.hardness = 1.0f;
  texture.Stamp(sander, spot);
  // In the painting stage sanding takes coverage away down to 0, unlike the rust stage, where it
  // ends at bare metal with alpha 120.
  EXPECT_EQ(texture.Pixel(16, 16).a, 0);
  EXPECT_EQ(texture.remaining(), texture.texelCount());
}

TEST_F(PaintableTextureTest, PixelsEncodeRustBareMetalAndCleanSurface) {
  PaintableTexture::Settings s = Settings(64, 64, 0.5f);
  // Equal dark and light colours cancel the tone variation, so a rusty texel can be compared with
  // one exact colour.
  s.rust.rustDark = {100, 40, 20, 255};
  s.rust.rustLight = {100, 40, 20, 255};
  s.rust.bareMetal = {180, 180, 180, 255};
  PaintableTexture texture(log, s);
  int rusty = -1, clean = -1;
  // Finds one texel at full rust and one with none, stopping as soon as both are known; which ones
  // they are does not matter.
  for (int i = 0; i < texture.texelCount() && (rusty < 0 || clean < 0); ++i) {
    if (texture.Pixel(i % 64, i / 64).a == 255) rusty = i;
    if (texture.Pixel(i % 64, i / 64).a == 0) clean = i;
  }
  ASSERT_GE(rusty, 0);
  ASSERT_GE(clean, 0);
  EXPECT_EQ(texture.Pixel(rusty % 64, rusty / 64), (Color32{100, 40, 20, 255}));

  Brush sander = Brush::Sander(1.0f, 1.0f);
  sander.hardness = 1.0f;
  for (int i : {rusty, clean}) {
    // A radius of half a texel around a texel's centre reaches no neighbouring centre, so just
    // this texel is worked.
    texture.Stamp(sander, UvFootprint::Circle(TexelUv(texture, i % 64, i / 64), 0.5f / 64));
    // Rusty and clean texels end up the same: the bare metal colour with alpha 120, which is below
    // 128 and so counts as free of rust.
    EXPECT_EQ(texture.Pixel(i % 64, i / 64), (Color32{180, 180, 180, 120}));
  }
}

// Sands, advances and paints first, so the reset has to undo the stage as well as the pixels.
TEST_F(PaintableTextureTest, ResetBringsBackTheStartingRust) {
  PaintableTexture texture(log, Settings(32, 32, 0.6f));
  const std::vector<std::uint8_t> start(texture.rgba().begin(), texture.rgba().end());
  const int remaining = texture.remaining();
  texture.Stamp(Brush::Sander(1.0f, 1.0f), UvFootprint::Circle({0.5f, 0.5f}, 0.3f));
  texture.AdvanceStage();
  texture.Stamp(Brush::Paint({1, 2, 3, 255}, 1.0f, 1.0f), UvFootprint::Circle({0.5f, 0.5f}, 0.3f));
  const auto revision = texture.revision();
  texture.Reset();
  EXPECT_EQ(texture.stage(), PaintableTexture::Stage::RustRemoval);
  EXPECT_EQ(std::vector<std::uint8_t>(texture.rgba().begin(), texture.rgba().end()), start);
  EXPECT_EQ(texture.remaining(), remaining);
  // The revision goes up rather than back to its old value, since a reader comparing revisions
  // would otherwise miss the reset.
  EXPECT_GT(texture.revision(), revision);
}

// A front end uploads the pixels again only when the revision moves, so every visible change
// must move it: rust ground off, and equally a clean texel first showing bare metal.
TEST_F(PaintableTextureTest, RevisionRisesOnlyWhenPixelsChange) {
  // With 0 there is no rust to grind off, so the only visible change is bare metal appearing; with
  // 1 it is the rust going. Both must move the revision.
  for (float amount : {0.0f, 1.0f}) {
    PaintableTexture texture(log, Settings(32, 32, amount));
    Brush sander = Brush::Sander(1.0f, 1.0f);
    sander.hardness = 1.0f;
    UvFootprint spot = UvFootprint::Circle({0.5f, 0.5f}, 0.2f);
    auto r0 = texture.revision();
    StampOutcome first = texture.Stamp(sander, spot);
    EXPECT_GT(first.texelsChanged, 40) << amount;
    EXPECT_GT(texture.revision(), r0) << amount;
    EXPECT_EQ(texture.Pixel(16, 16).a, 120) << amount;
    auto r1 = texture.revision();
    // The first stamp already took the spot to bare metal, so an identical one has nothing to
    // change and must leave the revision where it was.
    EXPECT_EQ(texture.Stamp(sander, spot).texelsChanged, 0) << amount << ": already bare";
    EXPECT_EQ(texture.revision(), r1) << amount;
  }
}

struct CountCase {
  std::string name;
  int width, height;
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class IncrementalCount : public PaintableTextureTest,
                         public testing::WithParamInterface<CountCase> {};

// The running count must agree with a full recount after every kind of change, including odd
// sizes where the word-at-a-time recount has a tail.
TEST_P(IncrementalCount, AgreesWithAFullRecountThroughEveryChange) {
  PaintableTexture texture(log, Settings(GetParam().width, GetParam().height, 0.55f));
  // The fixed seed repeats the same sequence of stamps on every run with a given standard library.
  std::mt19937 rng(11);
  // Positions run past 0 and 1 so that some spots cross the edges or are centred outside the mask.
  std::uniform_real_distribution<float> pos(-0.1f, 1.1f), size(0.01f, 0.15f), strength(0.05f, 1);
  // Compares the running count and the full recount with the count taken from the bytes. A failed
  // ASSERT leaves just this lambda, so the test body carries on.
  auto check = [&](const char* step) {
    ASSERT_EQ(texture.remaining(), OracleRemaining(texture)) << step;
    ASSERT_EQ(texture.RecountRemaining(), OracleRemaining(texture)) << step;
  };
  check("start");
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 150; ++i) {
      // Every third stamp is paint, which is refused before the stage advances and accepted after
      // it, so refused stamps are covered too.
      Brush brush = i % 3 == 0 ? Brush::Paint({9, 99, 199, 255}, 1.0f, strength(rng))
                               : Brush::Sander(1.0f, strength(rng));
      // Subtracting 0.05 shifts the range to start at 0, which keeps hardness between 0 and 0.95.
      brush.hardness = strength(rng) - 0.05f;
      UvFootprint f = UvFootprint::Circle({pos(rng), pos(rng)}, size(rng));
      f.radius.y *= 0.5f + strength(rng);
      f.wrapU = i % 2 == 0;
      texture.Stamp(brush, f);
      check("stamp");
      // Rounds 0 and 2 advance after stamp 100, leaving 49 stamps for the painting stage; round 1
      // stays in rust removal throughout, so its reset starts from there.
      if (i == 100 && round != 1) {
        texture.AdvanceStage();
        check("advance");
      }
    }
    texture.Reset();
    check("reset");
  }
}

// 33 x 17 gives 561 texels, an odd number, and the single column makes wrapping in u fold onto the
// same texel.
INSTANTIATE_TEST_SUITE_P(Sizes, IncrementalCount,
                         testing::Values(CountCase{"Square", 96, 96},
                                         CountCase{"OddTexelCount", 33, 17},
                                         CountCase{"OneColumn", 1, 29}),
                         [](const testing::TestParamInfo<CountCase>& info) {
                           // The string becomes part of the test's name, so it must be unique and
                           // made of letters, digits or underscores.
                           return info.param.name;
                         });

TEST_F(PaintableTextureTest, SandingNeverRaisesTheRustCount) {
  PaintableTexture texture(log, Settings(64, 64, 0.7f));
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(0.0f, 1.0f), size(0.01f, 0.1f), strength(0.05f, 1);
  int previous = texture.remaining();
  for (int i = 0; i < 400; ++i) {
    Brush sander = Brush::Sander(1.0f, strength(rng));
    sander.hardness = strength(rng) - 0.05f;
    texture.Stamp(sander, UvFootprint::Circle({pos(rng), pos(rng)}, size(rng)));
    ASSERT_LE(texture.remaining(), previous);
    previous = texture.remaining();
  }
  // The loop would also pass if no stamp did anything; this demands that fewer than 1024 of the
  // 4096 texels are left.
  EXPECT_LT(previous, texture.texelCount() / 4);
}

struct BadSize {
  int width, height;
};

class BadTextureSize : public PaintableTextureTest, public testing::WithParamInterface<BadSize> {};

// One bad dimension replaces both: a size of 0 x 64 gives the default square, not the default by
// 64.
TEST_P(BadTextureSize, FallsBackToTheDefaultWithALogLine) {
  PaintableTexture texture(log, Settings(GetParam().width, GetParam().height, 0.5f));
  EXPECT_EQ(texture.width(), PaintableTexture::kDefaultSize);
  EXPECT_EQ(texture.height(), PaintableTexture::kDefaultSize);
  // 256 squared times 4 bytes, which also pins the value of kDefaultSize.
  EXPECT_EQ(texture.rgba().size(), std::size_t{256 * 256 * 4});
  EXPECT_TRUE(log.ContainsSubstring("is out of range"));
}

// Covers zero, negative and too large values, each paired with a usable other dimension, so width
// and height are both shown to be checked.
INSTANTIATE_TEST_SUITE_P(Sizes, BadTextureSize,
                         testing::Values(BadSize{0, 64}, BadSize{64, -3}, BadSize{5000, 16},
                                         BadSize{16, 4097}));

TEST_F(PaintableTextureTest, BadStyleValuesAreClampedWithALogLine) {
  PaintableTexture::Settings s = Settings(32, 32, 1.5f);
  s.rust.patchSize = 0.0f;
  PaintableTexture texture(log, s);
  EXPECT_FLOAT_EQ(texture.rustStyle().amount, 1.0f);
  EXPECT_EQ(texture.remaining(), texture.texelCount());
  EXPECT_GT(texture.rustStyle().patchSize, 0.0f);
  EXPECT_TRUE(log.ContainsSubstring("Rust amount"));
  EXPECT_TRUE(log.ContainsSubstring("Rust patch size"));

  // NaN fails every ordered comparison, so a plain clamp may let it through; here it must end as
  // no rust at all.
  s.rust.amount = std::nanf("");
  PaintableTexture none(log, s);
  EXPECT_EQ(none.remaining(), 0);
}

TEST_F(PaintableTextureTest, BadStampsChangeNothingAndAreLoggedOnce) {
  PaintableTexture texture(log, Settings(32, 32, 0.8f));
  const std::vector<std::uint8_t> start(texture.rgba().begin(), texture.rgba().end());
  const float nan = std::nanf("");
  UvFootprint good = UvFootprint::Circle({0.5f, 0.5f}, 0.2f);

  // Five copies of a valid brush, each spoiled in one field below, so a refusal can be traced to
  // that field.
  std::vector<Brush> badBrushes(5, Brush::Sander(1.0f, 0.5f));
  badBrushes[0].radius = 0.0f;
  badBrushes[1].radius = nan;
  badBrushes[2].strength = 0.0f;
  badBrushes[3].strength = 1.5f;
  badBrushes[4].hardness = 2.0f;
  for (const Brush& b : badBrushes) EXPECT_FALSE(texture.Stamp(b, good).accepted);

  std::vector<UvFootprint> badSpots(4, good);
  badSpots[0].centre.x = nan;
  badSpots[1].radius.y = 0.0f;
  badSpots[2].radius.x = INFINITY;
  // The left and right bounds are equal, so this chart has no area.
  badSpots[3].chart = {0.5f, 0.0f, 0.5f, 1.0f};
  for (const UvFootprint& f : badSpots) {
    EXPECT_FALSE(texture.Stamp(Brush::Sander(1.0f, 0.5f), f).accepted);
  }

  EXPECT_EQ(std::vector<std::uint8_t>(texture.rgba().begin(), texture.rgba().end()), start);
  // Five bad brushes and four bad spots must give one line of each kind. Neither prefix begins the
  // other, so a line is not counted twice.
  int brushLines = 0, spotLines = 0;
  for (const std::string& line : log.CapturedTexts()) {
    if (line.starts_with("Brush ignored")) ++brushLines;
    if (line.starts_with("Brush stamp ignored")) ++spotLines;
  }
  EXPECT_EQ(brushLines, 1);
  EXPECT_EQ(spotLines, 1);

  // Size alone is no reason to refuse. The square of 1e30 overflows a float, so such a spot tests
  // the arithmetic as well as the check for finite values.
  UvFootprint far = UvFootprint::Circle({1e30f, -1e30f}, 1e30f);
  EXPECT_TRUE(texture.Stamp(Brush::Sander(1.0f, 0.5f), far).accepted) << "huge but finite";
}

// The mask is worked out the first time anything needs it; until then its counts must already
// be the true ones, and whoever reads the image first (a renderer uploading it, or the mask's
// own readers) must see the same starting rust.
TEST_F(PaintableTextureTest, IsWorkedOutOnFirstUseWithTheCountsKnownBefore) {
  // Both masks are given a pointer to this projection, which is declared first and so outlives
  // them.
  const SurfaceProjection box = SurfaceProjection::Box({1.0f, 0.6f, 0.8f});
  PaintableTexture byRenderer(log, Settings(48, 32, 0.35f), &box);
  PaintableTexture byReader(log, Settings(48, 32, 0.35f), &box);
  EXPECT_FALSE(byRenderer.built());
  EXPECT_FALSE(byRenderer.image()->pixels().empty()) << "the renderer's read works it out";
  EXPECT_TRUE(byRenderer.built());
  EXPECT_FALSE(byReader.built());
  // Read before the recount and the byte view below, as those need the texels and would build the
  // mask first.
  const int before = byReader.remaining();
  EXPECT_EQ(before, byReader.RecountRemaining());
  EXPECT_EQ(before, OracleRemaining(byReader));
  const auto& shown = byRenderer.image()->pixels();
  ASSERT_EQ(shown.size() * 4, byReader.rgba().size());
  // Compares raw bytes, so the image's Color32 values must lie in memory in the same order as the
  // rgba() view.
  EXPECT_EQ(std::memcmp(shown.data(), byReader.rgba().data(), byReader.rgba().size()), 0);

  // A part moved to painting before anyone looked at it shows an unpainted coat, not rust.
  PaintableTexture advanced(log, Settings(48, 32, 0.35f), &box);
  advanced.AdvanceStage();
  // Advancing must not build the mask; the full count is known without it, as an empty coat leaves
  // every texel to do.
  EXPECT_FALSE(advanced.built());
  EXPECT_EQ(advanced.remaining(), advanced.texelCount());
  for (const Color32& c : advanced.image()->pixels()) ASSERT_EQ(c.a, 0);
  EXPECT_EQ(advanced.RecountRemaining(), advanced.texelCount());
}

// Stamps write straight into the image a renderer holds, and move its version so the renderer
// uploads it again; a reset lets the memory go and brings the same rust back on the next read.
TEST_F(PaintableTextureTest, StampsShowInTheSharedImageAndResetLetsItsMemoryGo) {
  PaintableTexture texture(log, Settings(32, 32, 1.0f));
  const std::shared_ptr<engine::Texture2D> image = texture.image();
  // A copy, since the stamp below writes into the image's own pixels.
  const std::vector<Color32> start = image->pixels();
  const auto version = image->version();
  Brush sander = Brush::Sander(1.0f, 1.0f);
  sander.hardness = 1.0f;
  ASSERT_GT(texture.Stamp(sander, UvFootprint::Circle({0.5f, 0.5f}, 0.2f)).texelsChanged, 0);
  EXPECT_GT(image->version(), version);
  EXPECT_EQ(image->GetPixel(16, 16), texture.Pixel(16, 16));
  EXPECT_EQ(image->GetPixel(16, 16).a, 120);

  texture.Reset();
  // Checked before the pixels are read again, because that read rebuilds them. The caller's image
  // pointer stays valid across the reset.
  EXPECT_TRUE(image->contentDeferred());
  EXPECT_FALSE(texture.built());
  EXPECT_EQ(image->pixels(), start);
}

// A material may keep the image after the part's mask is gone: it must stay readable and not
// call back into the freed mask.
TEST_F(PaintableTextureTest, AnImageOutlivingItsMaskStaysReadable) {
  std::shared_ptr<engine::Texture2D> image;
  {
    PaintableTexture texture(log, Settings(16, 16, 0.5f));
    // The pixels are not read inside the block, so the first read comes after the mask has been
    // destroyed and must yield 16 x 16 texels without it.
    image = texture.image();
  }
  ASSERT_EQ(image->pixels().size(), std::size_t{16 * 16});
  EXPECT_EQ(image->GetPixel(3, 3).a, 0);
}

// Stamps pass over texels that their kind of brush has finished; whatever else changes such a
// texel (another colour, stripping, sealing) must make it workable again.
TEST_F(PaintableTextureTest, FinishedTexelsAreTakenUpAgainByAnotherBrush) {
  PaintableTexture texture(log, Settings(32, 32, 0.5f));
  texture.AdvanceStage();
  const UvFootprint spot = UvFootprint::Circle({0.5f, 0.5f}, 0.2f);
  // Takes the brush by value, so it returns a hardened copy and can be used on temporaries.
  auto hard = [](Brush b) {
    b.hardness = 1.0f;
    return b;
  };
  const Brush red = hard(Brush::Paint({240, 0, 0, 255}, 1.0f, 1.0f));
  const Brush blue = hard(Brush::Paint({0, 0, 240, 255}, 1.0f, 0.5f));
  const Brush stripper = hard(Brush::Sander(1.0f, 0.5f));

  texture.Stamp(red, spot);
  ASSERT_EQ(texture.Pixel(16, 16), (Color32{240, 0, 0, 255}));
  EXPECT_EQ(texture.Stamp(red, spot).texelsChanged, 0) << "a full coat of the same colour";
  EXPECT_GT(texture.Stamp(blue, spot).texelsChanged, 0);
  EXPECT_GT(texture.Pixel(16, 16).b, 0) << "blue over a finished red coat";

  // A full coat again, half of it stripped off, then coated again.
  texture.Stamp(red, spot);
  ASSERT_EQ(texture.Pixel(16, 16).a, 255);
  texture.Stamp(stripper, spot);
  // Half of a full coat is removed: 255 * 0.5 = 127.5, which ends as 127.
  EXPECT_EQ(texture.Pixel(16, 16).a, 127);
  EXPECT_GT(texture.Stamp(red, spot).texelsChanged, 0);
  EXPECT_EQ(texture.Pixel(16, 16).a, 255) << "repainted after stripping";

  // A run is a first texel index and a length; row 16, column 16 of a mask 32 wide is index 528.
  const std::pair<int, int> centre{16 * 32 + 16, 1};
  texture.SealTexels(std::span(&centre, 1));
  const Color32 sealed = texture.Pixel(16, 16);
  EXPECT_EQ(sealed.r, texture.rustStyle().bareMetal.r);
  texture.Stamp(red, spot);
  EXPECT_GT(texture.Pixel(16, 16).r, sealed.r) << "a sealed texel is painted over";
  EXPECT_EQ(texture.remaining(), OracleRemaining(texture));
}

// Sealed texels count as done in the stage they are sealed in, and the count stays exact;
// runs reaching outside the mask are cut to it.
TEST_F(PaintableTextureTest, SealedRunsCountAsDoneInEitherStage) {
  PaintableTexture texture(log, Settings(32, 32, 0.6f));
  // With 1024 texels these are cut to 0-9, 100-163 and 1000-1023, and the loop below probes both
  // ends of each.
  const std::vector<std::pair<int, int>> runs = {{-10, 20}, {100, 64}, {1000, 100}};
  texture.SealTexels(runs);
  EXPECT_EQ(texture.remaining(), OracleRemaining(texture));
  for (int i : {0, 9, 100, 163, 1000, 1023}) EXPECT_LT(texture.Pixel(i % 32, i / 32).a, 128) << i;

  texture.AdvanceStage();
  texture.SealTexels(runs);
  // The cut runs hold 10 + 64 + 24 = 98 texels, so 926 remain. The rust stage has no such figure,
  // because some sealed texels may have been clean already.
  EXPECT_EQ(texture.remaining(), texture.texelCount() - (10 + 64 + 24));
  EXPECT_EQ(texture.remaining(), OracleRemaining(texture));
}

// A released mask holds no memory and keeps reporting its counts; whatever needs its texels
// again gets the stage afresh, with counts to match.
TEST_F(PaintableTextureTest, ReleaseKeepsTheCountsUntilTheTexelsAreNeededAgain) {
  PaintableTexture texture(log, Settings(32, 32, 0.6f));
  texture.AdvanceStage();
  Brush coat = Brush::Paint({10, 80, 20, 255}, 1.0f, 1.0f);
  coat.hardness = 1.0f;
  // The farthest corner is about 0.71 from the centre, so a radius of 2 covers the whole mask in
  // one stamp.
  texture.Stamp(coat, UvFootprint::Circle({0.5f, 0.5f}, 2.0f));
  ASSERT_EQ(texture.remaining(), 0);

  texture.Release();
  EXPECT_FALSE(texture.built());
  EXPECT_TRUE(texture.image()->contentDeferred());
  // Must come before the Pixel call below, which rebuilds the texels and replaces the kept count.
  EXPECT_EQ(texture.remaining(), 0) << "the finished count stays";
  EXPECT_EQ(texture.stage(), PaintableTexture::Stage::Painting);

  // The stage survives the release but the paint does not: the rebuilt mask is an empty coat, and
  // all 1024 texels count as work again.
  EXPECT_EQ(texture.Pixel(3, 3).a, 0) << "worked out afresh: unpainted";
  EXPECT_EQ(texture.remaining(), texture.texelCount());
  EXPECT_EQ(texture.remaining(), OracleRemaining(texture));
}

}  // namespace
}  // namespace platform::painting
