#include "platform/painting/HiddenSurface.h"

#include <algorithm>
#include <array>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"

namespace platform::painting {

namespace {

// Where a probe starts, just off the surface, so the part's own faces are behind it.
constexpr float kProbeOffset = 0.02f;
constexpr float kProbeRadius = 0.005f;
// Colliders that hide nothing are stepped past this many times along one probe.
constexpr int kMaxSkips = 4;

bool HidesNothing(const engine::Collider& c, const engine::GameObject& owner) {
  if (c.attachedRigidbody() || dynamic_cast<const engine::CharacterController*>(&c)) return true;
  const engine::GameObject& other = c.gameObject();
  return &other == &owner || owner.transform().IsChildOf(other.transform());
}

bool SpotHidden(engine::PhysicsWorld& world, const engine::GameObject& owner,
                const engine::Vector3& point, const engine::Vector3& normal) {
  engine::Vector3 from = point + normal * kProbeOffset;
  for (engine::Collider* c :
       world.OverlapSphere(from, kProbeRadius, engine::kAllLayers, engine::QueryTriggers::Ignore)) {
    if (!HidesNothing(*c, owner)) return true;
  }
  const engine::Vector3 to = point + normal * HiddenSurface::kClearance;
  for (int skip = 0; skip <= kMaxSkips; ++skip) {
    auto hit = world.Linecast(from, to, engine::kAllLayers, engine::QueryTriggers::Ignore);
    if (!hit || !hit->collider) return false;
    if (!HidesNothing(*hit->collider, owner)) return true;
    from = hit->point + normal * kProbeRadius;
  }
  return false;
}

}  // namespace

std::vector<int> HiddenSurface::Find(engine::PhysicsWorld& world, const engine::GameObject& owner,
                                     const SurfaceProjection& surface, int width, int height) {
  std::vector<int> hidden;
  if (width < 1 || height < 1 || !surface.IsValid()) return hidden;
  const engine::Transform& frame = owner.transform();
  const engine::Vector3 scale = frame.lossyScale();
  // A part scaled flat has no surface a spray could miss.
  if (scale.x == 0 || scale.y == 0 || scale.z == 0) return hidden;
  world.SyncTransforms();
  auto texelUv = [&](int x, int y) {
    return engine::Vector2{(static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                           (static_cast<float>(y) + 0.5f) / static_cast<float>(height)};
  };
  struct Piece {
    UvRect chart;
    bool hidden = false;
  };
  std::array<Piece, 8> pieces;
  for (int by = 0; by < height; by += kBlock) {
    for (int bx = 0; bx < width; bx += kBlock) {
      const int x1 = std::min(bx + kBlock, width), y1 = std::min(by + kBlock, height);
      const UvRect block{static_cast<float>(bx) / width, static_cast<float>(by) / height,
                         static_cast<float>(x1) / width, static_cast<float>(y1) / height};
      std::size_t count = 0;
      for (int y = by; y < y1; ++y) {
        for (int x = bx; x < x1; ++x) {
          const engine::Vector2 uv = texelUv(x, y);
          std::size_t i = 0;
          while (i < count && !pieces[i].chart.Contains(uv)) ++i;
          if (i == count) {
            if (count == pieces.size()) continue;
            const UvRect chart = surface.ChartAt(uv);
            // The probe stands at the middle of the block's share of this chart.
            const engine::Vector2 mid{
                (std::max(chart.u0, block.u0) + std::min(chart.u1, block.u1)) * 0.5f,
                (std::max(chart.v0, block.v0) + std::min(chart.v1, block.v1)) * 0.5f};
            const SurfaceSample at = surface.SurfaceAt(mid);
            engine::Vector3 n{at.normal.x / scale.x, at.normal.y / scale.y, at.normal.z / scale.z};
            n = frame.TransformDirection(n).normalized();
            pieces[count++] = {chart, SpotHidden(world, owner, frame.TransformPoint(at.point), n)};
          }
          if (pieces[i].hidden) hidden.push_back(y * width + x);
        }
      }
    }
  }
  return hidden;
}

}  // namespace platform::painting
