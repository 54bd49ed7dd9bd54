#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"

namespace platform::painting {
class SurfaceProjection;
}

namespace content::models {

enum class Axis { X, Y, Z };

// A cross-section for Loft: a closed outline in the XY plane, counter-clockwise with x to the
// right and y up, star-shaped about its centroid once points in line with their neighbours are
// dropped (the caps are fanned from there).
using Outline = std::vector<engine::Vector2>;

// Collects flat-shaded and turned pieces into one triangle list, then lays its UVs out.
// Every face gets vertices of its own, so each face keeps its normal and, under a surface
// projection, lands in one chart of the overlay.
class MeshKit {
 public:
  // A flat convex polygon, points in order around it; `outward` picks the side it faces
  // (the winding is worked out from it).
  void Polygon(const std::vector<engine::Vector3>& points, engine::Vector3 outward);
  // An axis-aligned box; `faces` picks faces by bit: +X, -X, +Y, -Y, +Z, -Z from bit 0.
  void Box(engine::Vector3 centre, engine::Vector3 size, std::uint8_t faces = kAllFaces);
  // A box turned any way: centre and its three half axes (at right angles to each other).
  void Block(engine::Vector3 centre, engine::Vector3 halfX, engine::Vector3 halfY,
             engine::Vector3 halfZ);
  // Cross-sections (XY outlines with the same number of points) at rising z, joined by flat
  // triangles; the first and last sections are capped when asked.
  void Loft(const std::vector<Outline>& sections, const std::vector<float>& zs, bool capStart,
            bool capEnd);
  // A surface of revolution about the line through `centre` along `axis`: profile points are
  // (radius, height along the axis) in order; each pair of neighbours is one band, flat along
  // the profile and smooth around. A band from or to radius 0 closes as a disc or cone.
  // Around Y, angle 0 is +X and angles rise towards +Z (as the cylinder chart of the overlay).
  void Lathe(const std::vector<engine::Vector2>& profile, int segments, engine::Vector3 centre,
             Axis axis);

  // Mirrors everything added so far across the YZ plane (for the other side of a tank).
  void MirrorX();
  bool empty() const { return data_.indices.empty(); }

  // The triangle list with UVs of the overlay's projection: each vertex gets the texel the
  // projection shows at its place on the surface, so what a stamp paints shows where it hit.
  engine::MeshData Finish(const platform::painting::SurfaceProjection& projection);
  // The triangle list with UVs from the box projection of `size` (for pieces without overlay).
  engine::MeshData Finish(engine::Vector3 size);

  static constexpr std::uint8_t kAllFaces = 0x3F;

 private:
  std::uint32_t Vertex(engine::Vector3 p, engine::Vector3 n, bool seamEnd = false);
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, engine::Vector3 outward);
  // A triangle with vertices of its own and its face normal, wound to face `outward`.
  void FlatTriangle(engine::Vector3 a, engine::Vector3 b, engine::Vector3 c,
                    engine::Vector3 outward);

  engine::MeshData data_;
  // Vertices closing a turned band at a full turn: their u is 1, not 0.
  std::vector<std::uint32_t> seamEnds_;
};

}  // namespace content::models
