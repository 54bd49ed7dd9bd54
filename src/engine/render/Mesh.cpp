/*
 * Supplies triangle meshes from three sources: built-in primitives, ready-made vertex data and
 * generator functions. The factories record type, name and size; primitives and generated meshes
 * get their vertices only on the first data() call, which caches them. Build turns a primitive
 * type into geometry through Builder, whose flat quads, discs and lathed outlines all append to
 * one MeshData.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

namespace {

// Appends to a MeshData it does not own, which must outlive it. Positions, normals and uvs grow
// together, so one index is valid in all three.
class Builder {
 public:
  explicit Builder(MeshData& out) : out_(out) {}

  std::uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    out_.positions.push_back(p);
    out_.normals.push_back(n);
    out_.uvs.push_back(uv);
    return static_cast<std::uint32_t>(out_.positions.size() - 1);
  }

  // Adds a triangle wound so that its face normal agrees with the vertex normals; degenerate
  // triangles (at the poles of round shapes) are dropped.
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& p = out_.positions;
    // The cross product's length is twice the triangle's area, so the test below drops those whose
    // doubled area is under 1e-7.
    Vector3 face = Vector3::Cross(p[b] - p[a], p[c] - p[a]);
    if (face.sqrMagnitude() < 1e-14f) return;
    Vector3 n = out_.normals[a] + out_.normals[b] + out_.normals[c];
    // For the right face of a unit box the edges (0, 0, 1) and (0, 1, 1) give (-1, 0, 0), against
    // the normal, so b and c swap. Callers therefore need not care about winding.
    if (Vector3::Dot(face, n) < 0) std::swap(b, c);
    out_.indices.insert(out_.indices.end(), {a, b, c});
  }

  // A flat rectangle centred on `centre` spanning +/- u and +/- v.
  void Quad(Vector3 centre, Vector3 normal, Vector3 u, Vector3 v) {
    // u and v are half extents, and also set the directions in which the texture coordinates grow.
    std::uint32_t i0 = Vertex(centre - u - v, normal, {0, 0});
    std::uint32_t i1 = Vertex(centre + u - v, normal, {1, 0});
    std::uint32_t i2 = Vertex(centre + u + v, normal, {1, 1});
    std::uint32_t i3 = Vertex(centre - u + v, normal, {0, 1});
    Triangle(i0, i1, i2);
    Triangle(i0, i2, i3);
  }

  // One row of the outline: radius is a factor on Lathe's rx and rz, while y is an actual height.
  // normalR and normalY are the outward normal's radial and vertical parts, and v is the texture
  // coordinate.
  struct ProfilePoint {
    float radius, y, normalR, normalY, v;
  };

  // Surface of revolution about Y from a profile running bottom to top.
  void Lathe(const std::vector<ProfilePoint>& profile, int segments, float rx, float rz) {
    // Row indices are relative to this base, so a lathe can follow geometry already added.
    std::uint32_t base = static_cast<std::uint32_t>(out_.positions.size());
    // The first and last vertex of a ring share a position but need u = 0 and u = 1, hence one
    // more vertex than segments.
    const int ring = segments + 1;
    for (const auto& pp : profile) {
      for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
        float c = std::cos(a), sn = std::sin(a);
        Vector3 pos{pp.radius * rx * c, pp.y, pp.radius * rz * sn};
        // Exact for round cross-sections; close enough for stretched ones.
        Vector3 n = Vector3{pp.normalR * c, pp.normalY, pp.normalR * sn}.normalized();
        Vertex(pos, n, {static_cast<float>(s) / static_cast<float>(segments), pp.v});
      }
    }
    for (std::size_t r = 0; r + 1 < profile.size(); ++r)
      for (int s = 0; s < segments; ++s) {
        // With 4 segments a ring has 5 vertices, so r = 1, s = 2 gives a = base + 7, b = base + 8,
        // c = base + 12 and d = base + 13.
        std::uint32_t a = base + static_cast<std::uint32_t>(r * ring + s);
        std::uint32_t b = a + 1;
        std::uint32_t c = a + static_cast<std::uint32_t>(ring);
        std::uint32_t d = c + 1;
        Triangle(a, b, d);
        Triangle(a, d, c);
      }
  }

  // Uses its own rim vertices instead of the side wall's, so the flat normal leaves a sharp edge.
  void Disc(float y, bool up, int segments, float rx, float rz) {
    Vector3 n = up ? Vector3::up() : Vector3::down();
    std::uint32_t centre = Vertex({0, y, 0}, n, {0.5f, 0.5f});
    std::uint32_t first = static_cast<std::uint32_t>(out_.positions.size());
    for (int s = 0; s <= segments; ++s) {
      float a = 2.0f * Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
      Vertex({rx * std::cos(a), y, rz * std::sin(a)}, n,
             {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s)
      Triangle(centre, first + static_cast<std::uint32_t>(s),
               first + static_cast<std::uint32_t>(s + 1));
  }

 private:
  MeshData& out_;
};

// Returns rings + 1 rows from bottom to top. With 2 rings the bottom half takes -90, -45 and 0
// degrees, giving radius factors 0, 0.707 and 1. Normals are those of a true circle, whatever
// radiusY is.
std::vector<Builder::ProfilePoint> HemisphereProfile(float centreY, float radiusY, bool top,
                                                     int rings, float vFrom, float vTo) {
  std::vector<Builder::ProfilePoint> out;
  for (int i = 0; i <= rings; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(rings);
    // Bottom: from the pole (-90 degrees) to the equator; top: equator to pole.
    float angle = top ? t * Mathf::PI * 0.5f : (-0.5f + t * 0.5f) * Mathf::PI;
    float r = std::cos(angle), y = std::sin(angle);
    out.push_back({r, centreY + y * radiusY, r, y, vFrom + (vTo - vFrom) * t});
  }
  return out;
}

}  // namespace

std::shared_ptr<Mesh> Mesh::Primitive(PrimitiveType type, Vector3 size) {
  static const char* const kNames[] = {"Box",     "Cylinder", "Sphere", "Plane",
                                       "Capsule", "Quad",     "Custom"};
  auto m = std::make_shared<Mesh>();
  // Custom has no geometry of its own here, so it becomes a box, name included. The name table is
  // indexed by the enum value and must keep its order.
  m->type_ = type == PrimitiveType::Custom ? PrimitiveType::Box : type;
  m->size_ = Vector3::Max(size, Vector3::zero());
  m->name_ = kNames[static_cast<int>(m->type_)];
  return m;
}

std::shared_ptr<Mesh> Mesh::FromData(std::string name, MeshData data) {
  auto m = std::make_shared<Mesh>();
  m->type_ = PrimitiveType::Custom;
  m->name_ = std::move(name);
  if (!data.positions.empty()) {
    Vector3 lo = data.positions[0], hi = lo;
    for (const auto& p : data.positions) {
      lo = Vector3::Min(lo, p);
      hi = Vector3::Max(hi, p);
    }
    // The size is that of a box centred on the origin that encloses every vertex. For x from -1 to
    // 3 it is max(6, 2) = 6, covering -3 to 3.
    m->size_ = Vector3::Max(Vector3::Scale(hi, {2, 2, 2}), Vector3::Scale(lo, {-2, -2, -2}));
  } else {
    m->size_ = Vector3::zero();
  }
  m->data_ = std::make_shared<MeshData>(std::move(data));
  return m;
}

std::shared_ptr<Mesh> Mesh::Generated(std::string name, Vector3 size,
                                      std::function<MeshData()> generate) {
  auto m = std::make_shared<Mesh>();
  m->type_ = PrimitiveType::Custom;
  m->name_ = std::move(name);
  // The caller's size is taken as given, since measuring would mean running the generator now.
  m->size_ = Vector3::Max(size, Vector3::zero());
  m->generate_ = std::move(generate);
  return m;
}

const MeshData& Mesh::data() const {
  // The generator runs once and is then released along with anything it captured. If it throws,
  // nothing is cached and the next call tries again. An empty generator falls through to Build,
  // which makes a box.
  if (!data_ && generate_) {
    data_ = std::make_shared<MeshData>(generate_());
    generate_ = nullptr;
  }
  if (!data_) data_ = std::make_shared<MeshData>(Build(type_, size_));
  return *data_;
}

MeshData Mesh::Build(PrimitiveType type, Vector3 size, int segments) {
  // Fewer than 3 segments cannot enclose an area.
  segments = std::max(segments, 3);
  MeshData out;
  Builder b(out);
  const Vector3 h = size * 0.5f;
  switch (type) {
    case PrimitiveType::Box:
    case PrimitiveType::Custom:
      // Each face has its own four vertices, 24 in all, so normals stay flat across the edges.
      b.Quad({h.x, 0, 0}, Vector3::right(), {0, 0, h.z}, {0, h.y, 0});
      b.Quad({-h.x, 0, 0}, Vector3::left(), {0, 0, -h.z}, {0, h.y, 0});
      b.Quad({0, h.y, 0}, Vector3::up(), {h.x, 0, 0}, {0, 0, h.z});
      b.Quad({0, -h.y, 0}, Vector3::down(), {h.x, 0, 0}, {0, 0, -h.z});
      b.Quad({0, 0, h.z}, Vector3::forward(), {-h.x, 0, 0}, {0, h.y, 0});
      b.Quad({0, 0, -h.z}, Vector3::back(), {h.x, 0, 0}, {0, h.y, 0});
      break;
    case PrimitiveType::Plane:
      b.Quad({0, 0, 0}, Vector3::up(), {h.x, 0, 0}, {0, 0, h.z});
      break;
    // Stands upright in x and y, facing back, whereas Plane lies in x and z, facing up.
    case PrimitiveType::Quad:
      b.Quad({0, 0, 0}, Vector3::back(), {h.x, 0, 0}, {0, h.y, 0});
      break;
    case PrimitiveType::Cylinder:
      // Two rows with purely radial normals form the wall; the discs close its ends.
      b.Lathe({{1, -h.y, 1, 0, 0}, {1, h.y, 1, 0, 1}}, segments, h.x, h.z);
      b.Disc(h.y, true, segments, h.x, h.z);
      b.Disc(-h.y, false, segments, h.x, h.z);
      break;
    case PrimitiveType::Sphere: {
      int rings = std::max(segments / 4, 2);
      auto profile = HemisphereProfile(0, h.y, false, rings, 0, 0.5f);
      auto top = HemisphereProfile(0, h.y, true, rings, 0.5f, 1);
      // Skips the top half's first row, because the bottom half already ends on the equator.
      profile.insert(profile.end(), top.begin() + 1, top.end());
      b.Lathe(profile, segments, h.x, h.z);
      break;
    }
    case PrimitiveType::Capsule: {
      // Hemispheres of the capsule's radius capping a cylinder; a capsule shorter than its
      // diameter degenerates to a sphere.
      float radius = std::min(h.x, h.z);
      // Size (1, 3, 1) gives radius 0.5, cap 0.5 and halfBody 1. With height 0.5 the cap shrinks
      // to 0.25 and halfBody is 0.
      float cap = std::min(radius, h.y);
      float halfBody = std::max(h.y - cap, 0.0f);
      int rings = std::max(segments / 4, 2);
      auto profile = HemisphereProfile(-halfBody, cap, false, rings, 0, 0.25f);
      auto top = HemisphereProfile(halfBody, cap, true, rings, 0.75f, 1);
      // Both equator rows stay, as the band between them is the cylinder wall, v 0.25 to 0.75.
      // When halfBody is 0 they coincide and Triangle drops the band.
      profile.insert(profile.end(), top.begin(), top.end());
      b.Lathe(profile, segments, h.x, h.z);
      break;
    }
  }
  return out;
}

}  // namespace engine
