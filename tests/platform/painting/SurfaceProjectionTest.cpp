/*
 * Checks the mapping between points on a box, cylinder or sphere and the unit UV square that holds
 * their charts. A table of hand-computed hits pins down ToUv and Footprint for single points.
 * Sweeps over texel centres then go the other way, from SurfaceAt back through ToUv, and check
 * that the points found really lie on the shape. The remaining tests cover seam wrapping, brush
 * radii and the sizes that IsValid refuses. The shapes are shared constants, so the expected
 * numbers depend on their dimensions.
 */
#include "platform/painting/SurfaceProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace platform::painting {
namespace {

using engine::Vector2;
using engine::Vector3;

// Closed on all four sides, with a small slack for rounding in edges such as 2 * kThird. A point
// on a shared edge therefore counts as inside both neighbouring charts, which corner cases like
// BoxMinusZCorner need.
bool InsideClosed(const UvRect& r, Vector2 uv) {
  constexpr float e = 1e-5f;
  return uv.x >= r.u0 - e && uv.x <= r.u1 + e && uv.y >= r.v0 - e && uv.y <= r.v1 + e;
}

// One hit and its expected result. A zero normal means the projection has to choose the chart from
// the point alone.
struct HitCase {
  std::string name;
  SurfaceProjection surface;
  Vector3 point;
  Vector3 normal;
  UvRect chart;
  Vector2 uv;
};

const SurfaceProjection kBox = SurfaceProjection::Box({2.0f, 1.0f, 0.5f});
const SurfaceProjection kCylinder = SurfaceProjection::Cylinder(0.5f, 2.0f);
const SurfaceProjection kSphere = SurfaceProjection::Sphere(1.0f);

constexpr float kThird = 1.0f / 3.0f;

class HitMapping : public testing::TestWithParam<HitCase> {};

TEST_P(HitMapping, LandsOnItsChartAtTheExpectedSpot) {
  const HitCase& c = GetParam();
  Vector2 uv = c.surface.ToUv(c.point, c.normal);
  EXPECT_TRUE(InsideClosed(c.chart, uv)) << uv.x << ", " << uv.y;
  EXPECT_NEAR(uv.x, c.uv.x, 1e-4f);
  EXPECT_NEAR(uv.y, c.uv.y, 1e-4f);
  // Footprint must choose the same chart as the expected hit and centre itself where ToUv lands,
  // otherwise paint would appear beside the point that was hit.
  UvFootprint f = c.surface.Footprint(c.point, c.normal, 0.1f);
  EXPECT_EQ(f.chart, c.chart);
  EXPECT_NEAR(f.centre.x, uv.x, 1e-6f);
  EXPECT_NEAR(f.centre.y, uv.y, 1e-6f);
}

// Box and sphere use three columns by two rows of charts. In BoxMinusXUpper, y = 0.25 is (0.25 +
// 0.5) / 1 = 0.75 of the height, and half of that gives v = 0.375. BoxNoNormalPicksFaceByPoint
// lands on +X because its coordinates over the half extents are 0.9, 0.2 and 0.2. The cylinder
// side fills v up to 0.75, with the caps above it. SphereNearNorthPole spaces texels by angle:
// atan(1/3) * 0.63662 is about 0.205, so u lies 0.705 of the way across its chart.
INSTANTIATE_TEST_SUITE_P(
    Primitives, HitMapping,
    testing::Values(
        HitCase{"BoxPlusX", kBox, {1, 0, 0}, {1, 0, 0}, {0, 0, kThird, 0.5f}, {kThird / 2, 0.25f}},
        HitCase{"BoxMinusXUpper",
                kBox,
                {-1, 0.25f, 0},
                {-1, 0, 0},
                {kThird, 0, 2 * kThird, 0.5f},
                {0.5f, 0.375f}},
        HitCase{"BoxPlusY",
                kBox,
                {0.5f, 0.5f, 0},
                {0, 1, 0},
                {2 * kThird, 0, 1, 0.5f},
                {2 * kThird + 0.75f * kThird, 0.25f}},
        HitCase{"BoxMinusY",
                kBox,
                {0, -0.5f, 0},
                {0, -1, 0},
                {0, 0.5f, kThird, 1},
                {kThird / 2, 0.75f}},
        HitCase{"BoxPlusZ",
                kBox,
                {0, 0, 0.25f},
                {0, 0, 1},
                {kThird, 0.5f, 2 * kThird, 1},
                {0.5f, 0.75f}},
        HitCase{"BoxMinusZCorner",
                kBox,
                {-1, -0.5f, -0.25f},
                {0, 0, -1},
                {2 * kThird, 0.5f, 1, 1},
                {2 * kThird, 0.5f}},
        HitCase{"BoxNoNormalPicksFaceByPoint",
                kBox,
                {0.9f, 0.1f, 0.05f},
                {0, 0, 0},
                {0, 0, kThird, 0.5f},
                {kThird * 0.6f, 0.3f}},
        HitCase{"CylinderSideAtSeam",
                kCylinder,
                {0.5f, 0, 0},
                {1, 0, 0},
                {0, 0, 1, 0.75f},
                {0, 0.375f}},
        HitCase{"CylinderSideQuarterTurn",
                kCylinder,
                {0, 0, 0.5f},
                {0, 0, 1},
                {0, 0, 1, 0.75f},
                {0.25f, 0.375f}},
        HitCase{"CylinderSideHalfTurnHigh",
                kCylinder,
                {-0.5f, 0.5f, 0},
                {-1, 0, 0},
                {0, 0, 1, 0.75f},
                {0.5f, 0.5625f}},
        HitCase{"CylinderTopCapCentre",
                kCylinder,
                {0, 1, 0},
                {0, 1, 0},
                {0, 0.75f, 0.5f, 1},
                {0.25f, 0.875f}},
        HitCase{"CylinderBottomCapOffCentre",
                kCylinder,
                {0.25f, -1, 0},
                {0, -1, 0},
                {0.5f, 0.75f, 1, 1},
                {0.875f, 0.875f}},
        HitCase{"CylinderBoxColliderCornerClampsToRim",
                kCylinder,
                {0.5f, 1, 0.5f},
                {0, 1, 0},
                {0, 0.75f, 0.5f, 1},
                {0.5f, 1.0f}},
        HitCase{"CylinderNoNormalNearTop",
                kCylinder,
                {0.1f, 0.99f, 0},
                {0, 0, 0},
                {0, 0.75f, 0.5f, 1},
                {0.25f + 0.2f * 0.25f, 0.875f}},
        HitCase{"SpherePlusX",
                kSphere,
                {1, 0, 0},
                {1, 0, 0},
                {0, 0, kThird, 0.5f},
                {kThird / 2, 0.25f}},
        HitCase{"SphereSouthPole",
                kSphere,
                {0, -1, 0},
                {0, -1, 0},
                {0, 0.5f, kThird, 1},
                {kThird / 2, 0.75f}},
        HitCase{"SphereOffSurfaceProjectsFromCentre",
                kSphere,
                {0, 0, -2},
                {0, 0, 0},
                {2 * kThird, 0.5f, 1, 1},
                {5 * kThird / 2, 0.75f}},
        HitCase{"SphereNearNorthPole",
                kSphere,
                {0.3f, 0.9f, 0.1f},
                {0, 1, 0},
                {2 * kThird, 0, 1, 0.5f},
                {2 * kThird + (0.5f + 0.63662f * std::atan(1.0f / 3.0f)) * kThird,
                 (0.5f + 0.63662f * std::atan(1.0f / 9.0f)) * 0.5f}}),
    [](const testing::TestParamInfo<HitCase>& info) { return info.param.name; });

struct ShapeCase {
  std::string name;
  SurfaceProjection surface;
};

class SurfaceCoverage : public testing::TestWithParam<ShapeCase> {};

// Every texel must be the image of some surface point, and of its own surface point only:
// otherwise some texels could never be sprayed and a part could never be finished. Neighbouring
// texels of a chart must also sit next to each other on the surface (no tears inside a chart).
TEST_P(SurfaceCoverage, EveryTexelIsReachedByItsOwnSurfacePoint) {
  // The sweep counts problems and checks the totals at the end, so a broken mapping gives one
  // failure per kind instead of one for each of the 16384 texels.
  const SurfaceProjection& surface = GetParam().surface;
  constexpr int kSize = 128;
  // Floor makes each texel own its lower edge but not its upper one. A u of exactly 1 gives index
  // 128, which matches no texel and so counts as a mismatch.
  auto texel = [](Vector2 uv) {
    return std::pair{static_cast<int>(std::floor(uv.x * kSize)),
                     static_cast<int>(std::floor(uv.y * kSize))};
  };
  int mismatches = 0, mismatchesWithoutNormal = 0, tears = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Sampling at centres leaves half a texel of room for rounding on the way back. For x = 0
      // that is u = 0.5 / 128, about 0.0039.
      Vector2 uv{(x + 0.5f) / kSize, (y + 0.5f) / kSize};
      SurfaceSample sample = surface.SurfaceAt(uv);
      ASSERT_TRUE(sample.point.isFinite());
      EXPECT_NEAR(sample.normal.magnitude(), 1.0f, 1e-4f);
      if (texel(surface.ToUv(sample.point, sample.normal)) != std::pair{x, y}) ++mismatches;
      // The same round trip without a normal: the point alone must lead back to the same chart,
      // even close to an edge between two faces.
      if (texel(surface.ToUv(sample.point, Vector3::zero())) != std::pair{x, y}) {
        ++mismatchesWithoutNormal;
      }
      Vector2 right{(x + 1.5f) / kSize, uv.y};
      // Neighbours in different charts may lie far apart on the surface, so only pairs within one
      // chart are compared. The largest regular step is on FlatBox, where 3 units spread over a
      // third of 128 texels give about 0.07, still below the limit of 0.1.
      if (x + 1 < kSize && surface.ChartAt(right) == surface.ChartAt(uv)) {
        if (Vector3::Distance(surface.SurfaceAt(right).point, sample.point) > 0.1f) ++tears;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(mismatchesWithoutNormal, 0);
  EXPECT_EQ(tears, 0);
}

TEST_P(SurfaceCoverage, SurfacePointsLieOnTheShape) {
  const SurfaceProjection& surface = GetParam().surface;
  // For the sphere half.x is the radius; for the cylinder half.x is the radius and half.y half the
  // height.
  Vector3 half = surface.size() * 0.5f;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      Vector3 p = surface.SurfaceAt({(x + 0.5f) / 32, (y + 0.5f) / 32}).point;
      switch (surface.shape()) {
        // Dividing by the half extents turns the box into a cube from -1 to 1, so the largest
        // ratio is 1 on the surface, less inside and more outside.
        case PrimitiveShape::Box: {
          float m = std::fmax(std::fabs(p.x) / half.x,
                              std::fmax(std::fabs(p.y) / half.y, std::fabs(p.z) / half.z));
          EXPECT_NEAR(m, 1.0f, 1e-5f);
          break;
        }
        case PrimitiveShape::Sphere:
          EXPECT_NEAR(p.magnitude(), half.x, 1e-4f);
          break;
        // Being at the right radius or the right height is not enough: a side point must also stay
        // within the height, and a cap point within the radius.
        case PrimitiveShape::Cylinder: {
          float radial = std::sqrt(p.x * p.x + p.z * p.z);
          bool onSide = std::fabs(radial - half.x) < 1e-4f && std::fabs(p.y) <= half.y + 1e-5f;
          bool onCap = std::fabs(std::fabs(p.y) - half.y) < 1e-5f && radial <= half.x + 1e-4f;
          EXPECT_TRUE(onSide || onCap) << p.x << " " << p.y << " " << p.z;
          break;
        }
      }
    }
  }
}

// FlatBox makes face selection depend on scaled coordinates. At (0.5, 0.05, 0) on its top face x
// is the larger number, but the ratios to the half extents are 0.33 and 1, so +Y must win.
INSTANTIATE_TEST_SUITE_P(
    Primitives, SurfaceCoverage,
    testing::Values(ShapeCase{"Box", kBox}, ShapeCase{"Cylinder", kCylinder},
                    ShapeCase{"Sphere", kSphere},
                    ShapeCase{"FlatBox", SurfaceProjection::Box({3.0f, 0.1f, 1.0f})}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(SurfaceProjection, CylinderSideFootprintWrapsTheSeam) {
  UvFootprint f = kCylinder.Footprint({0.5f, 0, 0}, {1, 0, 0}, 0.1f);
  EXPECT_TRUE(f.wrapU);
  // The brush radius is converted separately for each axis. Across, 0.1 over the circumference of
  // 3.14 gives about 0.032; along the height, 0.1 / 2 scaled by the side chart's 0.75 gives
  // 0.0375.
  EXPECT_NEAR(f.radius.x, 0.1f / (2 * 3.14159265f * 0.5f), 1e-5f);
  EXPECT_NEAR(f.radius.y, 0.1f / 2.0f * 0.75f, 1e-5f);
  EXPECT_FALSE(kCylinder.Footprint({0, 1, 0}, {0, 1, 0}, 0.1f).wrapU);
  EXPECT_FALSE(kBox.Footprint({1, 0, 0}, {1, 0, 0}, 0.1f).wrapU);
}

// Each rejected size fails in its own way: zero, negative, NaN and infinite. NaN needs its own
// attention because it compares false with everything, so a plain "size <= 0" check would let it
// through.
TEST(SurfaceProjection, ValidityRejectsDegenerateSizes) {
  EXPECT_TRUE(kBox.IsValid());
  EXPECT_FALSE(SurfaceProjection::Box({1, 0, 1}).IsValid());
  EXPECT_FALSE(SurfaceProjection::Cylinder(-1, 1).IsValid());
  EXPECT_FALSE(SurfaceProjection::Sphere(std::nanf("")).IsValid());
  EXPECT_FALSE(SurfaceProjection::Sphere(INFINITY).IsValid());
}

}  // namespace
}  // namespace platform::painting
