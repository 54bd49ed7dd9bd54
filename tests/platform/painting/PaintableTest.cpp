/*
 * Checks how a Paintable turns hits on a part's surface into stamps on its masks. The shape tests
 * run the same checks on a box, a cylinder and a sphere: how far one hit reaches, how long a spray
 * takes to finish a part, and that paint does nothing before the rust is accepted. There a hit
 * goes from a surface point through the Paintable into the mask, and a CoverageCounter linked to
 * that mask reads the progress when updated. The remaining tests use simpler setups for
 * registering masks, refusing bad hits and handling many hits in one pass.
 */
#include "platform/painting/Paintable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/painting/CoverageCounter.h"

namespace platform::painting {
namespace {

using engine::Vector2;
using engine::Vector3;

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct ShapeCase {
  std::string name;
  SurfaceProjection surface;
  // Hit spots (UV) worth checking: face centres, corners, seams and rims.
  std::vector<Vector2> spots;
};

std::vector<ShapeCase> Shapes() {
  return {
      {"Box",
       SurfaceProjection::Box({1.0f, 0.6f, 0.8f}),
       {{0.17f, 0.25f}, {0.01f, 0.01f}, {0.33f, 0.49f}, {0.5f, 0.75f}, {0.99f, 0.99f}}},
      {"Cylinder",
       SurfaceProjection::Cylinder(0.4f, 1.2f),
       {{0.5f, 0.4f},
        {0.001f, 0.3f},
        {0.999f, 0.01f},
        {0.25f, 0.875f},
        {0.49f, 0.99f},
        {0.75f, 0.76f},
        {0.613f, 0.754f}}},
      {"Sphere",
       SurfaceProjection::Sphere(0.5f),
       {{0.17f, 0.25f},
        {0.01f, 0.01f},
        {0.33f, 0.49f},
        {0.8f, 0.6f},
        {0.99f, 0.51f},
        {0.707f, 0.004f}}},
  };
}

class PaintableShape : public testing::TestWithParam<ShapeCase> {
 protected:
  void SetUp() override {
    log.SetEcho(nullptr);
    log.StartCapture();
  }

  // The fixed seed gives every run the same rust, so limits on coverage do not depend on chance.
  std::unique_ptr<PaintableTexture> MakeTexture(const SurfaceProjection& surface, float amount,
                                                int size) {
    PaintableTexture::Settings s;
    s.width = s.height = size;
    s.rust.amount = amount;
    s.rust.patchSize = 0.2f;
    s.seed = 3;
    return std::make_unique<PaintableTexture>(log, s, &surface);
  }

  engine::Log log;
};

// No texel may be touched that lies farther than the brush radius from the hit on the surface,
// and the spot must not shrink to nothing either.
TEST_P(PaintableShape, AHitWorksOnlyWithinTheBrushRadiusOfWhereItLanded) {
  const SurfaceProjection& surface = GetParam().surface;
  constexpr int kSize = 128;
  constexpr float kRadius = 0.12f;
  for (Vector2 spot : GetParam().spots) {
    // Rust everywhere, so that each texel the brush reaches has something to lose. Clean texels
    // would look untouched and hide both spill and gaps.
    auto texture = MakeTexture(surface, 1.0f, kSize);
    Paintable paintable(log, surface);
    paintable.AddTexture(*texture);
    const std::vector<std::uint8_t> start(texture->rgba().begin(), texture->rgba().end());
    SurfaceSample hit = surface.SurfaceAt(spot);
    Brush sander = Brush::Sander(kRadius, 0.5f);
    StampOutcome outcome = paintable.HandleHit(hit.point, hit.normal, sander);
    ASSERT_TRUE(outcome.accepted);

    int changed = 0, missedNear = 0;
    float farthest = 0;
    // Gaps are looked for only in the chart that was hit. Near an edge, texels close by in space
    // may belong to another chart, and those are not required to change.
    const UvRect chart = surface.ChartAt(spot);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // The middle of the texel: x = 0 in a mask of 128 gives u = 0.5 / 128, about 0.004.
        Vector2 uv{(x + 0.5f) / kSize, (y + 0.5f) / kSize};
        // A straight line through space, also between texels that lie on different charts, so
        // spill across a seam is measured by where it really is on the part.
        float d = Vector3::Distance(surface.SurfaceAt(uv).point, hit.point);
        // Only the fourth byte of a texel, its alpha, tells whether it was worked. For x = 1, y =
        // 2 that is byte (2 * 128 + 1) * 4 + 3 = 1031.
        bool touched = texture->rgba()[(static_cast<std::size_t>(y) * kSize + x) * 4 + 3] !=
                       start[(static_cast<std::size_t>(y) * kSize + x) * 4 + 3];
        if (touched) {
          ++changed;
          farthest = std::max(farthest, d);
        } else if (d < 0.4f * kRadius && chart.Contains(uv)) {
          ++missedNear;
        }
      }
    }
    // The texels found by comparing before and after must match what the stamp reported.
    EXPECT_EQ(changed, outcome.texelsChanged);
    EXPECT_GT(changed, 4) << spot.x << "," << spot.y;
    // One percent of slack for rounding, so nothing beyond 0.1212 may change.
    EXPECT_LE(farthest, kRadius * 1.01f) << spot.x << "," << spot.y;
    EXPECT_EQ(missedNear, 0) << spot.x << "," << spot.y;
  }
}

// A spray: `perFrame` particles a frame, scattered around where the tool points and landing
// on the part through its projection, as the particle system's hits would.
class Spray {
 public:
  // Keeps a reference to the paintable, which has to outlive the spray. The seed makes the scatter
  // the same in every run.
  Spray(Paintable& paintable, Brush brush, std::uint32_t seed)
      : paintable_(paintable), brush_(brush), rng_(seed) {}

  void Frame(const SurfaceSample& aim, int perFrame) {
    std::normal_distribution<float> scatter(0.0f, 0.04f);
    for (int i = 0; i < perFrame; ++i) {
      // Scatters along all three axes, so most points lie a little off the surface and HandleHit
      // has to bring them back onto it.
      Vector3 point = aim.point + Vector3{scatter(rng_), scatter(rng_), scatter(rng_)};
      paintable_.HandleHit(point, aim.normal, brush_);
    }
  }

  // Sweeps the aim over the surface shown in the mask below `vMax` (all of it by default), one
  // frame per aim point.
  void Sweep(const SurfaceProjection& surface, int grid, int perFrame, float vMax = 1.0f) {
    // The middle of the row decides. With a grid of 48 and vMax 0.5, row 23 (0.49) is still
    // sprayed and row 24 (0.51) ends the loop, so 24 rows are done.
    for (int y = 0; y < grid && (y + 0.5f) / grid < vMax; ++y) {
      for (int x = 0; x < grid; ++x) {
        Frame(surface.SurfaceAt({(x + 0.5f) / grid, (y + 0.5f) / grid}), perFrame);
      }
    }
  }

 private:
  Paintable& paintable_;
  Brush brush_;
  std::mt19937 rng_;
};

// The share a watcher reads: A / N, as 32-bit floats.
float Ratio(const CoverageCounter& counter) {
  // Both counts are converted before dividing; as integers, any part of the whole would give 0.
  return static_cast<float>(counter.alphaCount()) / static_cast<float>(counter.total());
}

TEST_P(PaintableShape, ShortBurstsLeaveThePartUnfinishedFullCoverageFinishesIt) {
  const SurfaceProjection& surface = GetParam().surface;
  constexpr float kThreshold = 0.05f;
  auto texture = MakeTexture(surface, 0.6f, 128);
  Paintable paintable(log, surface);
  paintable.AddTexture(*texture);
  CoverageCounter counter(log);
  counter.Link(texture.get());
  // Read before any Update: linking alone already gives the counter the mask's numbers.
  const float rusty = Ratio(counter);
  ASSERT_NEAR(rusty, 0.6f, 0.01f);

  Spray sander(paintable, Brush::Sander(0.05f, 0.3f), 1);
  const SurfaceSample aim = surface.SurfaceAt(GetParam().spots.front());
  // 300 hits on one spot. They must lower the ratio, yet leave it above 0.5 from a start of 0.6.
  for (int frame = 0; frame < 60; ++frame) {
    sander.Frame(aim, 5);
    counter.Update();
  }
  const float afterBurst = Ratio(counter);
  EXPECT_LT(afterBurst, rusty) << "the burst did some work";
  EXPECT_GT(afterBurst, 0.5f) << "one second on one spot must not clean the part";

  sander.Sweep(surface, 48, 3, 0.5f);
  counter.Update();
  EXPECT_GT(Ratio(counter), 0.2f) << "half the surface done is not the part done";

  int sweeps = 0;
  // Stops after four sweeps, so a brush that no longer finishes the part fails the check below
  // instead of looping forever.
  while (Ratio(counter) >= kThreshold && sweeps < 4) {
    sander.Sweep(surface, 48, 3);
    counter.Update();
    ++sweeps;
  }
  EXPECT_LT(Ratio(counter), kThreshold) << "after " << sweeps << " sweeps";

  // The watcher accepts the rust: the counter is zeroed, and the painting is measured from 1.
  counter.SetAlphaCount(0);
  // The zero has to be readable before the next Update, which replaces it with the full count for
  // painting.
  EXPECT_FLOAT_EQ(Ratio(counter), 0.0f);
  counter.Update();
  EXPECT_FLOAT_EQ(Ratio(counter), 1.0f);

  // From here on the same ratio falls as paint covers the part, so the limits mirror those for
  // sanding.
  Spray gun(paintable, Brush::Paint({74, 83, 44, 255}, 0.05f, 0.3f), 2);
  for (int frame = 0; frame < 60; ++frame) {
    gun.Frame(aim, 5);
    counter.Update();
  }
  EXPECT_GT(Ratio(counter), 0.8f) << "one second of paint covers one spot only";
  sweeps = 0;
  while (Ratio(counter) >= kThreshold && sweeps < 4) {
    gun.Sweep(surface, 48, 3);
    counter.Update();
    ++sweeps;
  }
  EXPECT_LT(Ratio(counter), kThreshold) << "after " << sweeps << " sweeps";
  // After thousands of small changes the running count must still equal a count made from the
  // texels.
  EXPECT_EQ(counter.alphaCount(), texture->RecountRemaining());
}

// Sweeps paint over the whole part while it is still rusty. Neither the count nor the stage may
// move, or paint could pass for rust removed.
TEST_P(PaintableShape, PaintingBeforeTheRustIsAcceptedLeavesTheRustMeasureAlone) {
  const SurfaceProjection& surface = GetParam().surface;
  auto texture = MakeTexture(surface, 0.6f, 64);
  Paintable paintable(log, surface);
  paintable.AddTexture(*texture);
  CoverageCounter counter(log);
  counter.Link(texture.get());
  const int before = counter.alphaCount();

  Spray gun(paintable, Brush::Paint({74, 83, 44, 255}, 0.05f, 0.5f), 4);
  // 24 x 24 aim points with three hits each, 1728 in all, so the paint is tried all over the part.
  gun.Sweep(surface, 24, 3);
  counter.Update();
  EXPECT_EQ(counter.alphaCount(), before);
  EXPECT_EQ(texture->stage(), PaintableTexture::Stage::RustRemoval);
  SurfaceSample hit = surface.SurfaceAt({0.5f, 0.5f});
  EXPECT_FALSE(
      paintable.HandleHit(hit.point, hit.normal, Brush::Paint({1, 1, 1, 255}, 0.1f, 1)).accepted);
}

INSTANTIATE_TEST_SUITE_P(Primitives, PaintableShape, testing::ValuesIn(Shapes()),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                           return info.param.name;
                         });

class PaintableTest : public testing::Test {
 protected:
  void SetUp() override {
    log.SetEcho(nullptr);
    log.StartCapture();
    PaintableTexture::Settings s;
    s.width = s.height = 32;
    texture = std::make_unique<PaintableTexture>(log, s, &box);
  }

  // The log and the box come before the texture, which is given both and is destroyed before them.
  engine::Log log;
  SurfaceProjection box = SurfaceProjection::Box({1, 1, 1});
  std::unique_ptr<PaintableTexture> texture;
  Brush sander = Brush::Sander(0.2f, 1.0f);
};

TEST_F(PaintableTest, StampsEveryRegisteredTextureOnce) {
  PaintableTexture::Settings s;
  s.width = 16;
  s.height = 48;
  PaintableTexture second(log, s, &box);
  Paintable paintable(log, box);
  paintable.AddTexture(*texture);
  // Added a second time on purpose: the list must still hold two masks, or each hit would work
  // this one twice.
  paintable.AddTexture(*texture);
  paintable.AddTexture(second);
  ASSERT_EQ(paintable.textures().size(), 2u);
  auto r1 = texture->revision(), r2 = second.revision();
  // The middle of the +X face, half a unit from the centre of a box 1 wide.
  paintable.HandleHit({0.5f, 0, 0}, {1, 0, 0}, sander);
  EXPECT_GT(texture->revision(), r1);
  EXPECT_GT(second.revision(), r2);
  paintable.RemoveTexture(second);
  // Read again because the first hit raised it; from here on the removed mask must stay as it is.
  r2 = second.revision();
  paintable.HandleHit({0.5f, 0, 0}, {1, 0, 0}, sander);
  EXPECT_EQ(second.revision(), r2);
}

TEST_F(PaintableTest, BadHitsAreLoggedOnceAndChangeNothing) {
  Paintable paintable(log, box);
  paintable.AddTexture(*texture);
  const auto revision = texture->revision();
  const float nan = std::nanf("");
  // NaN and infinity share one message, so these six refused hits leave a single line in the log.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(paintable.HandleHit({nan, 0, 0}, {1, 0, 0}, sander).accepted);
    EXPECT_FALSE(paintable.HandleHit({0, INFINITY, 0}, {0, 1, 0}, sander).accepted);
  }
  EXPECT_EQ(log.Count("Paint hit ignored: hit point is not finite"), 1);

  // A bad normal is only a missing hint: the point still decides where the hit lands.
  EXPECT_TRUE(paintable.HandleHit({0.5f, 0, 0}, {nan, nan, nan}, sander).accepted);
  EXPECT_GT(texture->revision(), revision);

  Paintable empty(log, box);
  EXPECT_FALSE(empty.HandleHit({0.5f, 0, 0}, {1, 0, 0}, sander).accepted);
  EXPECT_FALSE(empty.HandleHit({0.5f, 0, 0}, {1, 0, 0}, sander).accepted);
  EXPECT_EQ(log.Count("Paint hit ignored: the paintable has no paintable texture"), 1);

  // A size of 0 along y is reported when the paintable is made. It can still be given a mask, but
  // its hits are refused.
  Paintable flat(log, SurfaceProjection::Box({1, 0, 1}));
  EXPECT_TRUE(log.Contains("Paintable shape has a size that is not finite and positive"));
  flat.AddTexture(*texture);
  // Taken anew, since the hit with the bad normal was accepted and moved the revision.
  const auto before = texture->revision();
  EXPECT_FALSE(flat.HandleHit({0, 0, 0}, {0, 1, 0}, sander).accepted);
  EXPECT_EQ(texture->revision(), before);
}

// Many hits in one pass leave every byte of the mask, the running count and the outcome as
// handling the same hits one by one would, in every stage and with a bad hit among them.
TEST_F(PaintableTest, HitsInOnePassWorkAsTheSameHitsOneByOne) {
  struct Case {
    const char* name;
    Brush brush;
    bool painting;
    SurfaceProjection surface;
  };
  const Case cases[] = {
      {"sanding rust", Brush::Sander(0.15f, 0.4f), false, SurfaceProjection::Box({1, 0.6f, 0.8f})},
      {"painting", Brush::Paint({20, 90, 40, 255}, 0.12f, 0.5f), true,
       SurfaceProjection::Cylinder(0.4f, 1.2f)},
      {"stripping paint", Brush::Sander(0.2f, 0.3f), true, SurfaceProjection::Box({1, 1, 1})},
      {"paint refused on rust", Brush::Paint({1, 2, 3, 255}, 0.1f, 1.0f), false,
       SurfaceProjection::Box({1, 1, 1})},
  };
  std::mt19937 rng(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintableTexture::Settings s;
    s.width = 64;
    s.height = 48;
    s.rust.amount = 0.6f;
    // Same settings and same surface, so both masks start out equal and any later difference comes
    // from how the hits were handled.
    PaintableTexture batched(log, s, &c.surface), single(log, s, &c.surface);
    if (c.painting) {
      batched.AdvanceStage();
      single.AdvanceStage();
    }
    Paintable one(log, c.surface), many(log, c.surface);
    one.AddTexture(single);
    many.AddTexture(batched);
    std::uniform_real_distribution<float> uv(0.0f, 1.0f);
    for (int round = 0; round < 6; ++round) {
      // One list of hits feeds both ways of working, in the same order, because overlapping stamps
      // build on each other.
      std::vector<Paintable::Hit> hits;
      for (int i = 0; i < 40; ++i) {
        const SurfaceSample at = c.surface.SurfaceAt({uv(rng), uv(rng)});
        hits.push_back({at.point, at.normal});
      }
      // One hit in forty has no usable point. Both ways must pass over it and still work the hits
      // that follow.
      hits[7].point.x = std::nanf("");
      StampOutcome expected;
      for (const Paintable::Hit& hit : hits) {
        const StampOutcome o = one.HandleHit(hit.point, hit.normal, c.brush);
        // One accepted hit is enough for the whole round to count as accepted.
        expected.accepted = expected.accepted || o.accepted;
        // Added up per hit, so a texel changed by two hits counts twice; the single pass has to
        // report the same sum, not the number of distinct texels.
        expected.texelsChanged += o.texelsChanged;
      }
      const StampOutcome got = many.HandleHits(hits, c.brush);
      EXPECT_EQ(got.accepted, expected.accepted) << round;
      EXPECT_EQ(got.texelsChanged, expected.texelsChanged) << round;
      // Stops at the first round that differs, since each round works on top of the last and later
      // differences would only follow from it.
      ASSERT_EQ(batched.remaining(), single.remaining()) << round;
      ASSERT_TRUE(std::equal(batched.rgba().begin(), batched.rgba().end(), single.rgba().begin()))
          << round;
    }
    // Also checks the batched count against the texels themselves, in case both ways of counting
    // had drifted alike.
    EXPECT_EQ(batched.remaining(), batched.RecountRemaining());
  }
}

}  // namespace
}  // namespace platform::painting
