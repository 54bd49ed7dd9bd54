/*
 * Gathers primitive shapes into one growing list of vertices and triangle indices, then derives
 * texture coordinates for the result from a surface projection. The flat shapes go through Polygon
 * or FlatTriangle, while turned ones add shared vertices per band; both end in Triangle, which
 * settles the winding and drops slivers. Shapes and any mirroring must come before Finish, since
 * it works on a copy of what has been gathered by then. Finish also splits or re-maps triangles
 * whose corners would fall into different charts.
 */
#include "content/models/MeshKit.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "platform/painting/SurfaceProjection.h"

namespace content::models {

namespace {

using engine::Vector2;
using engine::Vector3;

Vector3 Unit(Axis axis) {
  switch (axis) {
    case Axis::X:
      return Vector3::right();
    case Axis::Y:
      return Vector3::up();
    default:
      return Vector3::forward();
  }
}

// Two directions across `axis`, ordered so that angles rise from the first towards the second.
// Around Y that is +X towards +Z, the way the cylinder chart of the overlay runs.
void Across(Axis axis, Vector3& first, Vector3& second) {
  switch (axis) {
    case Axis::X:
      first = Vector3::up();
      second = Vector3::forward();
      break;
    case Axis::Y:
      first = Vector3::right();
      second = Vector3::forward();
      break;
    default:
      first = Vector3::right();
      second = Vector3::up();
      break;
  }
}

// The plain average of the corners, not the centre of the area; the square (0,0), (2,0), (2,2),
// (0,2) gives (1,1). An empty outline gives zero instead of dividing by its size.
Vector2 Centroid(const Outline& outline) {
  Vector2 sum{0, 0};
  for (const auto& p : outline) sum = sum + p;
  return outline.empty() ? sum : sum * (1.0f / static_cast<float>(outline.size()));
}

}  // namespace

// Positions and normals grow in step, so one index serves both. `seamEnd` records the vertex for
// Finish, which may have to move its u by a full turn.
std::uint32_t MeshKit::Vertex(Vector3 p, Vector3 n, bool seamEnd) {
  data_.positions.push_back(p);
  data_.normals.push_back(n);
  const auto index = static_cast<std::uint32_t>(data_.positions.size() - 1);
  if (seamEnd) seamEnds_.push_back(index);
  return index;
}

// The stored order makes Cross(b - a, c - a) point along `outward`; a triangle that faces the
// other way has two corners swapped. One whose cross product is shorter than 1e-7 is dropped,
// which lets callers pass collapsed corners. Its vertices stay in the list, merely unused.
void MeshKit::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vector3 outward) {
  const auto& p = data_.positions;
  const Vector3 face = Vector3::Cross(p[b] - p[a], p[c] - p[a]);
  if (face.sqrMagnitude() < 1e-14f) return;
  if (Vector3::Dot(face, outward) < 0) std::swap(b, c);
  data_.indices.insert(data_.indices.end(), {a, b, c});
}

void MeshKit::FlatTriangle(Vector3 a, Vector3 b, Vector3 c, Vector3 outward) {
  Vector3 n = Vector3::Cross(b - a, c - a);
  if (n.sqrMagnitude() < 1e-14f) return;
  if (Vector3::Dot(n, outward) < 0) n = -n;
  n = n.normalized();
  // Each call returns its own index, so the order in which the arguments are evaluated changes the
  // vertex order but not the triangle.
  Triangle(Vertex(a, n), Vertex(b, n), Vertex(c, n), n);
}

void MeshKit::Polygon(const std::vector<Vector3>& points, Vector3 outward) {
  if (points.size() < 3) return;
  Vector3 n{0, 0, 0};
  // Summing the cross products of the whole fan gives a usable normal even when the first three
  // points lie in line, where a single product would be zero.
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    n += Vector3::Cross(points[i] - points[0], points[i + 1] - points[0]);
  if (n.sqrMagnitude() < 1e-14f) return;
  if (Vector3::Dot(n, outward) < 0) n = -n;
  n = n.normalized();
  // The vertices must be added back to back, as the fan below addresses them as first + i. Five
  // points give three triangles.
  const std::uint32_t first = Vertex(points[0], n);
  for (std::size_t i = 1; i < points.size(); ++i) Vertex(points[i], n);
  for (std::uint32_t i = 1; i + 1 < points.size(); ++i)
    Triangle(first, first + i, first + i + 1, n);
}

void MeshKit::Box(Vector3 c, Vector3 size, std::uint8_t faces) {
  const Vector3 h = size * 0.5f;
  // `u` and `v` are half edges across the face and `m` is its middle. For a size of (2, 4, 6) the
  // +X face has its middle 1 along x from the centre and its corners 3 away in z and 2 in y.
  auto quad = [&](int bit, Vector3 n, Vector3 u, Vector3 v) {
    if (!(faces & (1u << bit))) return;
    const Vector3 m = c + Vector3::Scale(n, h);
    Polygon({m - u - v, m + u - v, m + u + v, m - u + v}, n);
  };
  quad(0, Vector3::right(), {0, 0, h.z}, {0, h.y, 0});
  quad(1, Vector3::left(), {0, 0, h.z}, {0, h.y, 0});
  quad(2, Vector3::up(), {h.x, 0, 0}, {0, 0, h.z});
  quad(3, Vector3::down(), {h.x, 0, 0}, {0, 0, h.z});
  quad(4, Vector3::forward(), {h.x, 0, 0}, {0, h.y, 0});
  quad(5, Vector3::back(), {h.x, 0, 0}, {0, h.y, 0});
}

void MeshKit::Block(Vector3 c, Vector3 hx, Vector3 hy, Vector3 hz) {
  // The half axis serves twice: it moves the face out from the centre and tells Polygon which way
  // is outward. Its length doesn't matter for the latter, since only the sign of the dot product
  // is used.
  auto face = [&](Vector3 n, Vector3 u, Vector3 v) {
    const Vector3 m = c + n;
    Polygon({m - u - v, m + u - v, m + u + v, m - u + v}, n);
  };
  face(hx, hz, hy);
  face(-hx, hz, hy);
  face(hy, hx, hz);
  face(-hy, hx, hz);
  face(hz, hx, hy);
  face(-hz, hx, hy);
}

// Joins each pair of neighbouring sections edge by edge, point i to point i. Surplus entries in
// the longer list are ignored, and if any used section differs in point count or has fewer than
// three, nothing is added. The caps face -Z at the first section and +Z at the last, so z has to
// rise.
void MeshKit::Loft(const std::vector<Outline>& sections, const std::vector<float>& zs,
                   bool capStart, bool capEnd) {
  const std::size_t count = std::min(sections.size(), zs.size());
  if (count == 0) return;
  const std::size_t points = sections[0].size();
  for (std::size_t s = 0; s < count; ++s)
    if (sections[s].size() != points || points < 3) return;
  for (std::size_t s = 0; s + 1 < count; ++s) {
    const Outline& a = sections[s];
    const Outline& b = sections[s + 1];
    for (std::size_t i = 0; i < points; ++i) {
      const std::size_t j = (i + 1) % points;
      const Vector3 a0{a[i].x, a[i].y, zs[s]}, a1{a[j].x, a[j].y, zs[s]};
      const Vector3 b0{b[i].x, b[i].y, zs[s + 1]}, b1{b[j].x, b[j].y, zs[s + 1]};
      // Outward is to the right of the outline's direction (it runs counter-clockwise), taken
      // from whichever of the two sections has this edge longer.
      const Vector2 ea = a[j] - a[i], eb = b[j] - b[i];
      const Vector2 e = ea.sqrMagnitude() >= eb.sqrMagnitude() ? ea : eb;
      // A bottom edge running along (1, 0) gives (0, -1), which points down and away from the
      // outline.
      const Vector3 out{e.y, -e.x, 0};
      Vector3 n = Vector3::Cross(a1 - a0, b0 - a0);
      // When the edge has shrunk to a point in the first section, a0 equals a1 and the first
      // product is zero, so the far edge supplies the normal. If that fails too, the quad has no
      // area and is skipped.
      if (n.sqrMagnitude() < 1e-14f) n = Vector3::Cross(b1 - a1, b0 - a1);
      if (n.sqrMagnitude() < 1e-14f) continue;
      // One flat face when the four corners lie in a plane, two triangles otherwise.
      const Vector3 u = n.normalized();
      // The distance of the fourth corner from the plane through the others.
      const bool planar = std::fabs(Vector3::Dot(b1 - a0, u)) < 1e-4f;
      const Vector3 facing = Vector3::Dot(u, out) >= 0 ? u : -u;
      if (planar) {
        Polygon({a0, a1, b1, b0}, facing);
      } else {
        FlatTriangle(a0, a1, b1, facing);
        FlatTriangle(a0, b1, b0, facing);
      }
    }
  }
  auto cap = [&](std::size_t s, Vector3 outward) {
    // An outline squeezed by clamping runs out and back along a line: points in line with both
    // neighbours go, so the fan covers the face once.
    Outline o = sections[s];
    // After an erase the index moves on past the point that slid into the gap, so passes repeat
    // until one removes nothing. At least three points remain.
    for (bool removed = true; removed && o.size() > 3;) {
      removed = false;
      for (std::size_t i = 0; i < o.size() && o.size() > 3; ++i) {
        const Vector2 prev = o[(i + o.size() - 1) % o.size()], next = o[(i + 1) % o.size()];
        const Vector2 d0 = o[i] - prev, d1 = next - o[i];
        if (std::fabs(d0.x * d1.y - d0.y * d1.x) < 1e-7f) {
          o.erase(o.begin() + static_cast<std::ptrdiff_t>(i));
          removed = true;
        }
      }
    }
    const std::size_t corners = o.size();
    const Vector2 c = Centroid(o);
    const Vector3 centre{c.x, c.y, zs[s]};
    for (std::size_t i = 0; i < corners; ++i) {
      const std::size_t j = (i + 1) % corners;
      FlatTriangle(centre, {o[i].x, o[i].y, zs[s]}, {o[j].x, o[j].y, zs[s]}, outward);
    }
  };
  if (capStart) cap(0, Vector3::back());
  if (capEnd) cap(count - 1, Vector3::forward());
}

// Each pair of profile points gets its own two rings of vertices, so the crease between bands
// stays sharp while the normals turn smoothly around the axis.
void MeshKit::Lathe(const std::vector<Vector2>& profile, int segments, Vector3 centre, Axis axis) {
  segments = std::max(segments, 3);
  Vector3 first, second;
  Across(axis, first, second);
  const Vector3 along = Unit(axis);
  for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
    const Vector2 p0 = profile[k], p1 = profile[k + 1];
    const float dr = p1.x - p0.x, dh = p1.y - p0.y;
    const float length = std::sqrt(dr * dr + dh * dh);
    if (length < 1e-6f) continue;
    // The normal lies to the right of the profile's direction. Going from (1, 0) to (1, 2) gives
    // nr = 1 and nh = 0, away from the axis; going on to (0, 2) gives nh = 1, along it. A profile
    // listed in reverse would face inward.
    const float nr = dh / length, nh = -dr / length;
    const auto base = static_cast<std::uint32_t>(data_.positions.size());
    // One column more than there are segments: the last repeats the first one's place but is
    // marked as the seam's end, so it can have a different u. Eight segments make nine columns, 18
    // vertices.
    for (int s = 0; s <= segments; ++s) {
      const float a =
          2.0f * engine::Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
      const Vector3 radial = first * std::cos(a) + second * std::sin(a);
      const Vector3 n = (radial * nr + along * nh).normalized();
      Vertex(centre + radial * p0.x + along * p0.y, n, s == segments);
      Vertex(centre + radial * p1.x + along * p1.y, n, s == segments);
    }
    for (int s = 0; s < segments; ++s) {
      // Even offsets lie on the p0 ring and odd ones on the p1 ring. At radius 0 two corners of
      // one of the two triangles coincide, and Triangle drops that one.
      const std::uint32_t a = base + static_cast<std::uint32_t>(2 * s);
      // The sum of both columns' normals points out of the middle of the segment, which suits its
      // flat triangles better than either normal alone.
      const Vector3 n = data_.normals[a];
      const Vector3 n2 = data_.normals[a + 2];
      Triangle(a, a + 2, a + 3, n + n2);
      Triangle(a, a + 3, a + 1, n + n2);
    }
  }
}

// Texture coordinates need no mirroring here, as Finish derives them from the mirrored positions
// and normals.
void MeshKit::MirrorX() {
  for (auto& p : data_.positions) p.x = -p.x;
  for (auto& n : data_.normals) n.x = -n.x;
  // Mirroring turns every triangle inside out; swapping two corners turns it back.
  for (std::size_t i = 0; i + 2 < data_.indices.size(); i += 3)
    std::swap(data_.indices[i + 1], data_.indices[i + 2]);
}

// Every vertex is first mapped by its own normal, then the cylinder's seam is mended, and last the
// triangles that straddle charts are handled. The gathered data stays untouched.
engine::MeshData MeshKit::Finish(const platform::painting::SurfaceProjection& projection) {
  engine::MeshData out = data_;
  out.uvs.resize(out.positions.size());
  for (std::size_t i = 0; i < out.positions.size(); ++i)
    out.uvs[i] = projection.ToUv(out.positions[i], out.normals[i]);
  // Only the cylinder's side wraps round in u; a full turn there ends at u = 1.
  if (projection.shape() == platform::painting::PrimitiveShape::Cylinder)
    for (std::uint32_t i : seamEnds_) {
      const Vector3 n = out.normals[i];
      const bool side = std::fabs(n.y) <= std::sqrt(n.x * n.x + n.z * n.z);
      // With eight segments the last one starts near u = 0.875; ending at 0 it would run backwards
      // across the whole texture, so 1 is added. A vertex that rounding has already put near 1 is
      // left alone.
      if (side && out.uvs[i].x < 0.25f) out.uvs[i].x += 1.0f;
    }
  // A corner on a chart's edge belongs to the chart its triangle lies in: it is judged a hair
  // towards the triangle's middle.
  auto chart = [&](Vector2 uv, Vector2 middle) {
    // A corner at u = 0.5 in a triangle with its middle at 0.4 is looked up at 0.4999. The clamp
    // below keeps a seam vertex at u = 1 inside the texture.
    const Vector2 inside = uv + (middle - uv) * 1e-3f;
    return projection.ChartAt(
        {std::clamp(inside.x, 0.0f, 0.99999f), std::clamp(inside.y, 0.0f, 0.99999f)});
  };
  // A smooth piece whose normal turns from one chart's direction to another's has triangles
  // with corners in two charts; such a triangle takes its UVs from its face normal instead, so
  // it lies whole in one chart.
  const std::size_t triangles = out.indices.size() / 3;
  // Cut pieces wait here until the loop is over: adding them to the index list at once could move
  // it and leave `tri` dangling.
  std::vector<std::uint32_t> extra;
  std::vector<bool> dropped(triangles, false);
  for (std::size_t t = 0; t < triangles; ++t) {
    std::uint32_t* tri = &out.indices[3 * t];
    const Vector2 middle = (out.uvs[tri[0]] + out.uvs[tri[1]] + out.uvs[tri[2]]) * (1.0f / 3.0f);
    const auto c0 = chart(out.uvs[tri[0]], middle);
    if (c0 == chart(out.uvs[tri[1]], middle) && c0 == chart(out.uvs[tri[2]], middle)) continue;
    // Copies rather than references, because the vertices added below can make the arrays move.
    const Vector3 a = out.positions[tri[0]], b = out.positions[tri[1]], c = out.positions[tri[2]];
    const Vector3 face = Vector3::Cross(b - a, c - a).normalized();
    if (projection.shape() == platform::painting::PrimitiveShape::Sphere) {
      // The sphere's charts go by direction from the centre: the triangle is cut along the
      // planes between the cube faces and each piece keeps to its own face.
      dropped[t] = true;
      // All pieces of a cut triangle share this averaged normal.
      const Vector3 n =
          (out.normals[tri[0]] + out.normals[tri[1]] + out.normals[tri[2]]).normalized();
      for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
          std::vector<Vector3> poly{a, b, c};
          auto component = [](Vector3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; };
          for (int other = 0; other < 3 && poly.size() >= 3; ++other) {
            if (other == axis) continue;
            for (float side : {1.0f, -1.0f}) {
              auto inside = [&](Vector3 v) {
                // Zero or more on the piece's side of one plane through the origin, so the sphere
                // has to be centred there. The point (3, 1, -2) passes all four tests for +X, with
                // 2, 4, 5 and 1, but fails for -Z, where 2 - 3 is negative.
                return sign * component(v, axis) - side * component(v, other);
              };
              std::vector<Vector3> clipped;
              for (std::size_t i = 0; i < poly.size(); ++i) {
                const Vector3 p = poly[i], q = poly[(i + 1) % poly.size()];
                const float dp = inside(p), dq = inside(q);
                if (dp >= 0) clipped.push_back(p);
                // Where an edge crosses the plane, the crossing point is added: dp = 1 and dq = -3
                // put it a quarter of the way from p to q. The signs differ here, so the divisor
                // can't be zero.
                if ((dp >= 0) != (dq >= 0)) clipped.push_back(p + (q - p) * (dp / (dp - dq)));
              }
              poly = std::move(clipped);
              if (poly.size() < 3) break;
            }
          }
          if (poly.size() < 3) continue;
          Vector3 centre{0, 0, 0};
          for (const auto& v : poly) centre += v;
          centre = centre * (1.0f / static_cast<float>(poly.size()));
          std::vector<std::uint32_t> ids;
          for (const auto& v : poly) {
            out.positions.push_back(v);
            out.normals.push_back(n);
            // A corner on a cut is nudged into the piece to find its chart.
            const Vector2 uv = projection.ToUv(v + (centre - v) * 1e-4f, n);
            out.uvs.push_back({std::clamp(uv.x, 0.0f, 1.0f), std::clamp(uv.y, 0.0f, 1.0f)});
            ids.push_back(static_cast<std::uint32_t>(out.positions.size() - 1));
          }
          for (std::size_t i = 1; i + 1 < ids.size(); ++i) {
            const Vector3 f = Vector3::Cross(poly[i] - poly[0], poly[i + 1] - poly[0]);
            // A triangle that only touches a plane leaves a piece without area for the
            // neighbouring face; it is dropped here.
            if (f.sqrMagnitude() < 1e-14f) continue;
            if (Vector3::Dot(f, face) >= 0)
              extra.insert(extra.end(), {ids[0], ids[i], ids[i + 1]});
            else
              extra.insert(extra.end(), {ids[0], ids[i + 1], ids[i]});
          }
        }
      continue;
    }
    // The corners are copied because the old vertices may be shared with triangles in another
    // chart. The copies keep their smooth normals for shading; only the mapping uses the face
    // normal.
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t from = tri[k];
      out.positions.push_back(out.positions[from]);
      out.normals.push_back(out.normals[from]);
      out.uvs.push_back(projection.ToUv(out.positions[from], face));
      tri[k] = static_cast<std::uint32_t>(out.positions.size() - 1);
    }
  }
  // The list is rebuilt from the triangles that were not cut, followed by the pieces. Vertices
  // used only by cut triangles remain without a reference.
  if (!extra.empty()) {
    std::vector<std::uint32_t> kept;
    for (std::size_t t = 0; t < triangles; ++t)
      if (!dropped[t])
        kept.insert(kept.end(), out.indices.begin() + 3 * t, out.indices.begin() + 3 * t + 3);
    kept.insert(kept.end(), extra.begin(), extra.end());
    out.indices = std::move(kept);
  }
  return out;
}

engine::MeshData MeshKit::Finish(Vector3 size) {
  // Keeps every extent at 0.01 or more, so a flat piece such as (2, 0, 1) is projected as (2,
  // 0.01, 1) and no side of the box is zero.
  const Vector3 s = Vector3::Max(size, {0.01f, 0.01f, 0.01f});
  return Finish(platform::painting::SurfaceProjection::Box(s));
}

}  // namespace content::models
