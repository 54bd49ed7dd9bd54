#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace platform::painting {

enum class PrimitiveShape { Box, Cylinder, Sphere };

// A rectangle of UV space, half open: u0 <= u < u1, v0 <= v < v1.
struct UvRect {
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  bool Contains(engine::Vector2 uv) const {
    return uv.x >= u0 && uv.x < u1 && uv.y >= v0 && uv.y < v1;
  }
  constexpr bool operator==(const UvRect&) const = default;
};

// Where one brush stamp lands on a mask: an ellipse in UV (a round spot on the surface seen
// through the projection), clipped to the chart it hit so it never bleeds into a neighbouring
// face of the atlas.
struct UvFootprint {
  engine::Vector2 centre;
  engine::Vector2 radius;  // half axes of the ellipse, in UV units
  UvRect chart;
  bool wrapU = false;  // u runs round the chart (the cylinder's side): the spot wraps the seam

  // A round spot of `radius` UV units anywhere on the mask.
  static UvFootprint Circle(engine::Vector2 centre, float radius);
};

// A point on the surface with its outward normal, in the shape's frame.
struct SurfaceSample {
  engine::Vector3 point;
  engine::Vector3 normal;
};

// Maps points on a part's primitive shape to UV on its mask and back. The shape is centred on
// the origin of its frame; hit points and normals are given in that frame (the owner removes
// the part's position and rotation), in the units of the sizes below. Every texel of the mask
// belongs to exactly one chart, and each chart is a continuous, one-to-one image of its piece of
// surface, so spraying the whole surface can reach every texel.
//
// Layouts (u to the right, v up, (0,0) at the first texel):
//  - Box: six faces in a 3 x 2 grid, each face filling its cell. Row v in [0, 1/2): +X, -X, +Y;
//    row v in [1/2, 1): -Y, +Z, -Z. Within a face, s runs along the first and t along the second
//    axis of its pair: X faces (z, y), Y faces (x, z), Z faces (x, y), from -half to +half.
//    The face is chosen by the hit normal's dominant axis, or by the point when the normal is
//    missing.
//  - Sphere: the same six cells, holding the sphere seen from its centre through the faces of a
//    cube (equal-angle cube map: s = 1/2 + 2/pi * atan(a / c) for the face's axis c), so texels
//    cover nearly equal areas and there are no poles.
//  - Cylinder (axis Y, caps at y = +-height/2): the side fills v in [0, 3/4) with u the angle
//    atan2(z, x) / 2pi (wrapping at the +X seam) and v rising with y; the top cap fills
//    u in [0, 1/2), v in [3/4, 1) and the bottom cap u in [1/2, 1), v in [3/4, 1), each a
//    concentric square-to-disc map (Shirley-Chiu), so a disc fills its whole cell. A hit whose
//    normal points more along the axis than across it lands on a cap.
// Points off the surface (a collider that only approximates the mesh) are projected onto it:
// along the face normal for a box, from the centre for a sphere, radially or along the axis for
// a cylinder.
class SurfaceProjection {
 public:
  static SurfaceProjection Box(const engine::Vector3& size);
  static SurfaceProjection Cylinder(float radius, float height);
  static SurfaceProjection Sphere(float radius);

  PrimitiveShape shape() const { return shape_; }
  // Box: full extents; cylinder: (2 radius, height, 2 radius); sphere: diameter on every axis.
  engine::Vector3 size() const { return half_ * 2.0f; }
  // Every size finite and > 0.
  bool IsValid() const;

  engine::Vector2 ToUv(const engine::Vector3& point, const engine::Vector3& normal) const;
  // The UV spot covered by a round brush of `radius` (shape units) at `point`. The ellipse is
  // sized so that every texel inside it lies within `radius` of the point on the surface.
  UvFootprint Footprint(const engine::Vector3& point, const engine::Vector3& normal,
                        float radius) const;
  // The surface point shown at `uv`, with its outward normal.
  SurfaceSample SurfaceAt(engine::Vector2 uv) const;
  // The chart (face, side or cap) that contains `uv`.
  UvRect ChartAt(engine::Vector2 uv) const;

 private:
  // A hit resolved to one chart: local coordinates s, t in [0, 1] and the brush's half axes in
  // those coordinates.
  struct ChartPoint {
    int chart = 0;
    float s = 0, t = 0;
    float rs = 0, rt = 0;
  };

  SurfaceProjection(PrimitiveShape shape, const engine::Vector3& half)
      : shape_(shape), half_(half) {}

  ChartPoint Resolve(const engine::Vector3& point, const engine::Vector3& normal,
                     float radius) const;
  ChartPoint ResolveBox(const engine::Vector3& point, const engine::Vector3& normal,
                        float radius) const;
  ChartPoint ResolveSphere(const engine::Vector3& point, const engine::Vector3& normal,
                           float radius) const;
  ChartPoint ResolveCylinder(const engine::Vector3& point, const engine::Vector3& normal,
                             float radius) const;
  UvRect ChartRect(int chart) const;
  int ChartIndexAt(engine::Vector2 uv) const;

  PrimitiveShape shape_;
  engine::Vector3 half_;  // half extents; for a cylinder x = z = radius, y = half height
};

}  // namespace platform::painting
