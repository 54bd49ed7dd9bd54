/*
 * Converts between points on a box, cylinder or sphere and UV positions on its mask. Forward, ToUv
 * and Footprint go through Resolve, which cleans the input and hands it to the resolver of the
 * shape; that yields a chart number with local coordinates s and t, and ChartRect places those in
 * the atlas. Backward, SurfaceAt finds the chart with ChartIndexAt and undoes the same maps. Both
 * directions share FaceAxes and the chart numbering, so a change to a map or to the numbering on
 * one side has to be mirrored on the other.
 */
#include "platform/painting/SurfaceProjection.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace platform::painting {

using engine::Mathf;
using engine::Vector2;
using engine::Vector3;

namespace {

constexpr float kPi = Mathf::PI;
constexpr float kTwoPi = 2.0f * Mathf::PI;

// The largest stretch from chart coordinates to the surface, per map (largest singular value of
// the map's Jacobian over its whole chart). Dividing the brush radius by it keeps every stamped
// texel within the brush's reach on the surface.
constexpr float kCubeMapStretch = 1.1548f;
constexpr float kConcentricStretch = 1.3640f;

// Cylinder layout: the side below this v, the caps above it.
constexpr float kCapRowV = 0.75f;

enum CylinderChart { kSide = 0, kTopCap = 1, kBottomCap = 2 };

float Axis(const Vector3& v, int k) {
  return k == 0 ? v.x : (k == 1 ? v.y : v.z);
}

void SetAxis(Vector3& v, int k, float value) {
  if (k == 0) {
    v.x = value;
  } else if (k == 1) {
    v.y = value;
  } else {
    v.z = value;
  }
}

// The two in-face axes (s, t) of the face across axis k.
void FaceAxes(int k, int& i, int& j) {
  if (k == 0) {
    i = 2;
    j = 1;
  } else if (k == 1) {
    i = 0;
    j = 2;
  } else {
    i = 0;
    j = 1;
  }
}

// The squared length must exceed 1e-6, so a normal shorter than 0.001 counts as missing and the
// caller falls back to the point.
bool UsableNormal(const Vector3& n) {
  return n.isFinite() && n.sqrMagnitude() > 1e-6f;
}

int DominantAxis(const Vector3& v) {
  float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
  if (ax >= ay && ax >= az) return 0;
  return ay >= az ? 1 : 2;
}

float Clamp01(float v) {
  return Mathf::Clamp01(v);
}

// Brings an angle fraction into [0, 1): -0.25 becomes 0.75. A tiny negative such as -1e-9 rounds
// to exactly 1 after the subtraction, which would lie past the seam, so it becomes 0.
float Wrap01(float u) {
  u -= std::floor(u);
  return u >= 1.0f ? 0.0f : u;
}

// Shirley-Chiu concentric map, disc to square: (x, y) in the unit disc -> (a, b) in [-1, 1]^2.
Vector2 DiscToSquare(float x, float y) {
  float r = std::sqrt(x * x + y * y);
  if (r < 1e-9f) return {0, 0};
  if (r > 1.0f) {
    x /= r;
    y /= r;
    r = 1.0f;
  }
  // Left and right wedges: the radius becomes a, and the angle from the x axis is spread over b.
  // For (0.5, 0.5), r is 0.707 and atan gives pi/4, so both a and b are 0.707.
  if (std::fabs(x) >= std::fabs(y)) {
    float a = x >= 0 ? r : -r;
    float b = a * (4.0f / kPi) * std::atan(y / x);
    return {a, b};
  }
  float b = y >= 0 ? r : -r;
  // Flipping a lower-half point upwards keeps phi between pi/4 and 3pi/4, so a stays between -|b|
  // and |b|; the sign of b restores the half.
  float sign = b >= 0 ? 1.0f : -1.0f;
  float phi = std::atan2(y * sign, x * sign);
  float a = b * (4.0f / kPi) * (kPi / 2.0f - phi);
  return {a, b};
}

// The inverse: (a, b) in [-1, 1]^2 -> the unit disc.
Vector2 SquareToDisc(float a, float b) {
  if (a == 0.0f && b == 0.0f) return {0, 0};
  float r, phi;
  // r may be negative here, which points through the centre to the opposite wedge, so phi needs to
  // span only a quarter turn. (-1, 0) gives r = -1 and phi = 0, hence (-1, 0).
  if (std::fabs(a) > std::fabs(b)) {
    r = a;
    phi = (kPi / 4.0f) * (b / a);
  } else {
    r = b;
    phi = kPi / 2.0f - (kPi / 4.0f) * (a / b);
  }
  return {r * std::cos(phi), r * std::sin(phi)};
}

}  // namespace

UvFootprint UvFootprint::Circle(Vector2 centre, float radius) {
  UvFootprint footprint;
  footprint.centre = centre;
  footprint.radius = {radius, radius};
  return footprint;
}

SurfaceProjection SurfaceProjection::Box(const Vector3& size) {
  return SurfaceProjection(PrimitiveShape::Box, size * 0.5f);
}

SurfaceProjection SurfaceProjection::Cylinder(float radius, float height) {
  return SurfaceProjection(PrimitiveShape::Cylinder, {radius, height * 0.5f, radius});
}

SurfaceProjection SurfaceProjection::Sphere(float radius) {
  return SurfaceProjection(PrimitiveShape::Sphere, {radius, radius, radius});
}

// The resolvers divide by these half extents and the factories accept whatever they are given, so
// check this before mapping anything.
bool SurfaceProjection::IsValid() const {
  return half_.isFinite() && half_.x > 0 && half_.y > 0 && half_.z > 0;
}

Vector2 SurfaceProjection::ToUv(const Vector3& point, const Vector3& normal) const {
  ChartPoint cp = Resolve(point, normal, 0.0f);
  UvRect rect = ChartRect(cp.chart);
  return {rect.u0 + cp.s * (rect.u1 - rect.u0), rect.v0 + cp.t * (rect.v1 - rect.v0)};
}

UvFootprint SurfaceProjection::Footprint(const Vector3& point, const Vector3& normal,
                                         float radius) const {
  ChartPoint cp = Resolve(point, normal, radius);
  UvRect rect = ChartRect(cp.chart);
  float w = rect.u1 - rect.u0, h = rect.v1 - rect.v0;
  UvFootprint footprint;
  footprint.centre = {rect.u0 + cp.s * w, rect.v0 + cp.t * h};
  footprint.radius = {cp.rs * w, cp.rt * h};
  footprint.chart = rect;
  footprint.wrapU = shape_ == PrimitiveShape::Cylinder && cp.chart == kSide;
  return footprint;
}

SurfaceProjection::ChartPoint SurfaceProjection::Resolve(const Vector3& point,
                                                         const Vector3& normal,
                                                         float radius) const {
  // A non-finite point is taken as the centre of the shape, and a bad radius as a stamp of no
  // size, so neither carries a NaN into the resolvers.
  Vector3 p = point.isFinite() ? point : Vector3::zero();
  if (!std::isfinite(radius) || radius < 0) radius = 0;
  switch (shape_) {
    case PrimitiveShape::Box:
      return ResolveBox(p, normal, radius);
    case PrimitiveShape::Sphere:
      return ResolveSphere(p, normal, radius);
    case PrimitiveShape::Cylinder:
      return ResolveCylinder(p, normal, radius);
  }
  return {};
}

SurfaceProjection::ChartPoint SurfaceProjection::ResolveBox(const Vector3& p, const Vector3& n,
                                                            float radius) const {
  int k;
  float sign;
  if (UsableNormal(n)) {
    k = DominantAxis(n);
    sign = Axis(n, k) >= 0 ? 1.0f : -1.0f;
  } else {
    // Dividing by the half extents compares how close the point is to each face in proportion. On
    // a 10 x 1 x 1 box, (2, 0.5, 0) becomes (0.4, 1, 0) and picks a Y face, where the raw values
    // would pick X.
    k = DominantAxis({p.x / half_.x, p.y / half_.y, p.z / half_.z});
    sign = Axis(p, k) >= 0 ? 1.0f : -1.0f;
  }
  int i, j;
  FaceAxes(k, i, j);
  ChartPoint cp;
  cp.chart = 2 * k + (sign < 0 ? 1 : 0);
  cp.s = Clamp01((Axis(p, i) / Axis(half_, i) + 1.0f) * 0.5f);
  cp.t = Clamp01((Axis(p, j) / Axis(half_, j) + 1.0f) * 0.5f);
  cp.rs = radius / (2.0f * Axis(half_, i));
  cp.rt = radius / (2.0f * Axis(half_, j));
  return cp;
}

SurfaceProjection::ChartPoint SurfaceProjection::ResolveSphere(const Vector3& p, const Vector3& n,
                                                               float radius) const {
  Vector3 d = p.normalized();
  // A point at the centre has no direction of its own, so the normal decides, and up when that is
  // unusable too.
  if (d == Vector3::zero()) d = UsableNormal(n) ? n.normalized() : Vector3::up();
  int k = DominantAxis(d);
  // c is the largest component of a unit vector, so it is never zero and both ratios lie in [-1,
  // 1]; their atan is at most pi/4, which the factor 2/pi turns into half a cell.
  float c = std::fabs(Axis(d, k));
  int i, j;
  FaceAxes(k, i, j);
  ChartPoint cp;
  cp.chart = 2 * k + (Axis(d, k) < 0 ? 1 : 0);
  cp.s = Clamp01(0.5f + (2.0f / kPi) * std::atan(Axis(d, i) / c));
  cp.t = Clamp01(0.5f + (2.0f / kPi) * std::atan(Axis(d, j) / c));
  float angle = std::min(radius / half_.x, kPi);
  cp.rs = cp.rt = angle * (2.0f / kPi) / kCubeMapStretch;
  return cp;
}

SurfaceProjection::ChartPoint SurfaceProjection::ResolveCylinder(const Vector3& p, const Vector3& n,
                                                                 float radius) const {
  float r = half_.x, hh = half_.y;
  float radial = std::sqrt(p.x * p.x + p.z * p.z);
  bool cap;
  if (UsableNormal(n)) {
    cap = std::fabs(n.y) > std::sqrt(n.x * n.x + n.z * n.z);
  } else {
    cap = std::fabs(p.y) / hh >= radial / r;
  }
  ChartPoint cp;
  if (!cap) {
    cp.chart = kSide;
    cp.s = Wrap01(std::atan2(p.z, p.x) / kTwoPi);
    cp.t = Clamp01(p.y / (2.0f * hh) + 0.5f);
    cp.rs = radius / (kTwoPi * r);
    cp.rt = radius / (2.0f * hh);
    return cp;
  }
  bool top = UsableNormal(n) ? n.y >= 0 : p.y >= 0;
  cp.chart = top ? kTopCap : kBottomCap;
  Vector2 sq = DiscToSquare(p.x / r, p.z / r);
  cp.s = Clamp01((sq.x + 1.0f) * 0.5f);
  cp.t = Clamp01((sq.y + 1.0f) * 0.5f);
  cp.rs = cp.rt = radius / (2.0f * r * kConcentricStretch);
  return cp;
}

UvRect SurfaceProjection::ChartRect(int chart) const {
  if (shape_ == PrimitiveShape::Cylinder) {
    if (chart == kSide) return {0.0f, 0.0f, 1.0f, kCapRowV};
    if (chart == kTopCap) return {0.0f, kCapRowV, 0.5f, 1.0f};
    return {0.5f, kCapRowV, 1.0f, 1.0f};
  }
  int col = chart % 3, row = chart / 3;
  return {col / 3.0f, row / 2.0f, (col + 1) / 3.0f, (row + 1) / 2.0f};
}

int SurfaceProjection::ChartIndexAt(Vector2 uv) const {
  float u = std::isfinite(uv.x) ? Clamp01(uv.x) : 0.0f;
  float v = std::isfinite(uv.y) ? Clamp01(uv.y) : 0.0f;
  if (shape_ == PrimitiveShape::Cylinder) {
    if (v < kCapRowV) return kSide;
    return u < 0.5f ? kTopCap : kBottomCap;
  }
  // u = 1 would give column 3 and v = 1 row 2, outside the grid, so both are held to the last
  // cell.
  int col = std::min(2, static_cast<int>(std::floor(u * 3.0f)));
  int row = std::min(1, static_cast<int>(std::floor(v * 2.0f)));
  return row * 3 + col;
}

UvRect SurfaceProjection::ChartAt(Vector2 uv) const {
  return ChartRect(ChartIndexAt(uv));
}

SurfaceSample SurfaceProjection::SurfaceAt(Vector2 uv) const {
  int chart = ChartIndexAt(uv);
  UvRect rect = ChartRect(chart);
  float s = Clamp01((uv.x - rect.u0) / (rect.u1 - rect.u0));
  float t = Clamp01((uv.y - rect.v0) / (rect.v1 - rect.v0));
  if (!std::isfinite(s)) s = 0;
  if (!std::isfinite(t)) t = 0;
  SurfaceSample sample;
  if (shape_ == PrimitiveShape::Cylinder) {
    float r = half_.x, hh = half_.y;
    if (chart == kSide) {
      float angle = s * kTwoPi;
      sample.normal = {std::cos(angle), 0.0f, std::sin(angle)};
      sample.point = {r * sample.normal.x, (t - 0.5f) * 2.0f * hh, r * sample.normal.z};
      return sample;
    }
    Vector2 disc = SquareToDisc(2.0f * s - 1.0f, 2.0f * t - 1.0f);
    float y = chart == kTopCap ? hh : -hh;
    sample.point = {disc.x * r, y, disc.y * r};
    sample.normal = {0.0f, y > 0 ? 1.0f : -1.0f, 0.0f};
    return sample;
  }
  // Undoes 2 * k + side from the resolvers: chart 3 gives axis 1 and sign -1, the -Y face.
  int k = chart / 2;
  float sign = chart % 2 == 0 ? 1.0f : -1.0f;
  int i, j;
  FaceAxes(k, i, j);
  if (shape_ == PrimitiveShape::Box) {
    SetAxis(sample.point, k, sign * Axis(half_, k));
    SetAxis(sample.point, i, (2.0f * s - 1.0f) * Axis(half_, i));
    SetAxis(sample.point, j, (2.0f * t - 1.0f) * Axis(half_, j));
    SetAxis(sample.normal, k, sign);
    return sample;
  }
  Vector3 onCube;
  SetAxis(onCube, k, sign);
  // tan undoes the atan of ResolveSphere: s = 1 gives 1, the edge of the cube face, and s = 0.75
  // gives 0.414. Normalising then moves the cube point onto the unit sphere.
  SetAxis(onCube, i, std::tan((2.0f * s - 1.0f) * kPi / 4.0f));
  SetAxis(onCube, j, std::tan((2.0f * t - 1.0f) * kPi / 4.0f));
  sample.normal = onCube.normalized();
  sample.point = sample.normal * half_.x;
  return sample;
}

}  // namespace platform::painting
