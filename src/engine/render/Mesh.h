#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// Triangle list for a front end. Each triangle (a, b, c) satisfies
// Dot(Cross(b - a, c - a), outward normal) > 0: clockwise when seen from outside in this
// left-handed frame.
struct MeshData {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<std::uint32_t> indices;
};

enum class PrimitiveType { Box, Cylinder, Sphere, Plane, Capsule, Quad, Custom };

// A mesh shape, centred on the local origin. Primitives are described by their kind and `size`
// (the extents of their bounding box: a cylinder's or capsule's x/z is its diameter and y its
// height along the local Y axis; a plane lies in XZ facing +Y; a quad lies in XY facing -Z).
// Shared by handle between renderers.
class Mesh {
 public:
  static std::shared_ptr<Mesh> Primitive(PrimitiveType type, Vector3 size = Vector3::one());
  static std::shared_ptr<Mesh> Box(Vector3 size = Vector3::one()) {
    return Primitive(PrimitiveType::Box, size);
  }
  static std::shared_ptr<Mesh> Cylinder(float diameter = 1, float height = 2) {
    return Primitive(PrimitiveType::Cylinder, {diameter, height, diameter});
  }
  static std::shared_ptr<Mesh> Sphere(float diameter = 1) {
    return Primitive(PrimitiveType::Sphere, {diameter, diameter, diameter});
  }
  static std::shared_ptr<Mesh> Plane(float width = 10, float depth = 10) {
    return Primitive(PrimitiveType::Plane, {width, 0, depth});
  }
  static std::shared_ptr<Mesh> Capsule(float diameter = 1, float height = 2) {
    return Primitive(PrimitiveType::Capsule, {diameter, height, diameter});
  }
  // Arbitrary geometry (bounds taken from the positions).
  static std::shared_ptr<Mesh> FromData(std::string name, MeshData data);
  // Geometry made by `generate` the first time someone needs its vertices (a front end drawing
  // it), so a scene of many detailed meshes costs nothing where nothing draws. `size` is the
  // bounding box the geometry fits in, centred on the origin.
  static std::shared_ptr<Mesh> Generated(std::string name, Vector3 size,
                                         std::function<MeshData()> generate);

  PrimitiveType type() const { return type_; }
  Vector3 size() const { return size_; }
  const std::string& name() const { return name_; }

  // Vertex data, built on first use and cached. `segments` is the number of slices around the
  // axis of round shapes (at least 3).
  const MeshData& data() const;
  static MeshData Build(PrimitiveType type, Vector3 size, int segments = 24);

  Vector3 boundsMin() const { return size_ * -0.5f; }
  Vector3 boundsMax() const { return size_ * 0.5f; }

 private:
  PrimitiveType type_ = PrimitiveType::Box;
  Vector3 size_ = Vector3::one();
  std::string name_;
  mutable std::shared_ptr<MeshData> data_;
  mutable std::function<MeshData()> generate_;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace engine
