#include "platform/painting/HiddenSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"

namespace platform::painting {

namespace {

using engine::Vector3;

// Where a probe starts off the surface: a spray's droplets need about this much room to get
// to a spot, so a spot closer than this to a neighbour along its normal (a wedge under a
// drum, a slot under a fender) counts as buried.
constexpr float kProbeOffset = 0.05f;
constexpr float kProbeRadius = 0.005f;
// Colliders that hide nothing are stepped past this many times along one line.
constexpr int kMaxSkips = 4;
// A spray meeting the surface at more than 80 degrees from its normal does not count: a player
// cannot aim droplets that skim past that closely.
constexpr float kMinFacing = 0.17f;
// The nozzle is at least this far out, so the tool is not inside the part.
constexpr float kNearest = 0.15f;

// The fan of directions a spray may come along: elevations of the spray (negative: spraying
// down) by azimuths.
constexpr std::array<float, 12> kElevationsDeg = {-70, -55, -42, -32, -24, -17,
                                                  -11, -5,  0,   8,   20,  40};
constexpr int kAzimuths = 16;

bool HidesNothing(const engine::Collider& c, const engine::GameObject& owner) {
  if (c.attachedRigidbody() || c.As<engine::CharacterController>()) return true;
  const engine::GameObject& other = c.gameObject();
  return &other == &owner || owner.transform().IsChildOf(other.transform());
}

// The player cannot stand inside the part either.
bool LeavesRoom(const engine::Collider& c) {
  return c.attachedRigidbody() || c.As<engine::CharacterController>();
}

// One direction a spray can come along, with where the nozzle and the eye are for it.
struct Approach {
  Vector3 back;        // from the spot towards the nozzle (against the spray)
  float nozzleHeight;  // the nozzle's height when spraying this way
  Vector3 eyeFromNozzle;
};

std::vector<Approach> Approaches(const SprayReach& reach) {
  std::vector<Approach> out;
  constexpr float kDeg = 3.14159265f / 180.0f;
  for (float elevationDeg : kElevationsDeg) {
    const float e = elevationDeg * kDeg;
    for (int k = 0; k < kAzimuths; ++k) {
      const float a = (static_cast<float>(k) + (elevationDeg < 0 ? 0.0f : 0.5f)) *
                      (2.0f * 3.14159265f / kAzimuths);
      const Vector3 spray{std::cos(e) * std::cos(a), std::sin(e), std::cos(e) * std::sin(a)};
      // The camera's up for that view: the nozzle rides below the eye along it.
      const Vector3 up{-std::sin(e) * std::cos(a), std::cos(e), -std::sin(e) * std::sin(a)};
      Approach approach;
      approach.back = spray * -1.0f;
      approach.nozzleHeight =
          reach.eyeHeight + reach.nozzleAhead * std::sin(e) - reach.nozzleBelow * std::cos(e);
      approach.eyeFromNozzle = spray * -reach.nozzleAhead + up * reach.nozzleBelow;
      out.push_back(approach);
    }
  }
  return out;
}

class Prober {
 public:
  Prober(engine::PhysicsWorld& world, const engine::GameObject& owner, const SprayReach& reach,
         const SurfaceProjection& surface)
      : world_(world),
        owner_(owner),
        reach_(reach),
        approaches_(Approaches(reach)),
        surface_(surface),
        worldToLocal_(owner.transform().worldToLocalMatrix()),
        inverseRotation_(engine::Quaternion::Inverse(owner.transform().rotation())),
        scale_(owner.transform().lossyScale()) {}

  // `uv` is where the spot at `point` (world frame, with its outward normal) is on the mask.
  bool Hidden(const Vector3& point, const Vector3& normal, engine::Vector2 uv) {
    spot_ = point;
    spotUv_ = uv;
    const Vector3 from = point + normal * kProbeOffset;
    for (engine::Collider* c : world_.OverlapSphere(from, kProbeRadius, engine::kAllLayers,
                                                    engine::QueryTriggers::Ignore)) {
      if (!HidesNothing(*c, owner_)) return true;
    }
    // Neighbouring spots are mostly reached the same way: that way is tried first.
    if (last_ < approaches_.size() && Reaches(from, normal, approaches_[last_])) return false;
    for (std::size_t i = 0; i < approaches_.size(); ++i) {
      if (i == last_ || !Reaches(from, normal, approaches_[i])) continue;
      last_ = i;
      return false;
    }
    return true;
  }

 private:
  bool Reaches(const Vector3& from, const Vector3& normal, const Approach& a) {
    if (Vector3::Dot(a.back, normal) < kMinFacing) return false;
    // The stretch of the line out of the spot where the nozzle is at its height for this way.
    float nearest = kNearest, farthest = reach_.distance;
    const float rise = a.back.y;
    if (std::fabs(rise) < 1e-4f) {
      if (std::fabs(a.nozzleHeight - from.y) > reach_.heightSlack) return false;
    } else {
      const float t1 = (a.nozzleHeight - reach_.heightSlack - from.y) / rise;
      const float t2 = (a.nozzleHeight + reach_.heightSlack - from.y) / rise;
      nearest = std::max(nearest, std::min(t1, t2));
      farthest = std::min(farthest, std::max(t1, t2));
    }
    if (nearest > farthest) return false;
    const float free = FreeAlong(from, a.back, farthest);
    if (free < nearest) return false;
    // As far out as the line allows, short of what stops it by the room the player needs.
    const float at = std::min(free - reach_.headRoom, farthest);
    if (at < nearest) return false;
    return HasRoom(from + a.back * at + a.eyeFromNozzle) && LandsNear(spot_ + a.back * at, a.back);
  }

  // Whether a droplet aimed at the spot from `nozzle`, flying against `back`, marks it: the
  // brush's footprint where it meets the part's own collider, as a hit stamps it, covers the spot.
  bool LandsNear(Vector3 nozzle, const Vector3& back) {
    if (!std::isfinite(reach_.stampRadius)) return true;
    const Vector3 dir = back * -1.0f;
    const Vector3 end = spot_ + dir * kProbeOffset;
    for (int skip = 0; skip <= kMaxSkips; ++skip) {
      auto hit = world_.Linecast(nozzle, end, engine::kAllLayers, engine::QueryTriggers::Ignore);
      if (!hit || !hit->collider) return false;
      if (&hit->collider->gameObject() == &owner_) {
        Vector3 n = inverseRotation_ * hit->normal;
        n = {n.x * scale_.x, n.y * scale_.y, n.z * scale_.z};
        return Covers(
            surface_.Footprint(worldToLocal_.MultiplyPoint(hit->point), n, reach_.stampRadius),
            spotUv_);
      }
      if (!HidesNothing(*hit->collider, owner_)) return false;
      nozzle = hit->point + dir * kProbeRadius;
    }
    return false;
  }

  // How far the line from `from` along `dir` runs before something that hides the spot.
  float FreeAlong(Vector3 from, const Vector3& dir, float length) {
    const Vector3 end = from + dir * length;
    float travelled = 0;
    for (int skip = 0; skip <= kMaxSkips; ++skip) {
      auto hit = world_.Linecast(from, end, engine::kAllLayers, engine::QueryTriggers::Ignore);
      if (!hit || !hit->collider) return length;
      const float at = travelled + hit->distance;
      if (!HidesNothing(*hit->collider, owner_)) return at;
      travelled = at + kProbeRadius;
      from = hit->point + dir * kProbeRadius;
    }
    return travelled;
  }

  bool Clear(const Vector3& centre, float radius) {
    for (engine::Collider* c :
         world_.OverlapSphere(centre, radius, engine::kAllLayers, engine::QueryTriggers::Ignore)) {
      if (!LeavesRoom(*c)) return false;
    }
    return true;
  }

  // Room for the player's head at the eye and the body below it.
  bool HasRoom(const Vector3& eye) {
    if (reach_.headRoom > 0 && !Clear(eye, reach_.headRoom)) return false;
    if (reach_.bodyBelowEye <= 0) return true;
    if (reach_.bodyRadius > 0) {
      // The capsule stands on the floor whatever the nozzle's slack: spheres along its centre
      // line, closer together than their radius, so a fixed edge cannot slip between them.
      const float bottom = reach_.eyeHeight - reach_.bodyBelowEye;
      const float top = reach_.eyeHeight + reach_.headRoom - reach_.bodyRadius;
      const int steps =
          std::max(1, static_cast<int>(std::ceil((top - bottom) / reach_.bodyRadius)));
      for (int i = 0; i <= steps; ++i) {
        const float y = bottom + (top - bottom) * static_cast<float>(i) / static_cast<float>(steps);
        if (!Clear({eye.x, y, eye.z}, reach_.bodyRadius)) return false;
      }
      return true;
    }
    const Vector3 feet = eye - Vector3{0, reach_.bodyBelowEye, 0};
    auto hit = world_.Linecast(eye, feet, engine::kAllLayers, engine::QueryTriggers::Ignore);
    return !hit || !hit->collider || LeavesRoom(*hit->collider);
  }

  static bool Covers(const UvFootprint& f, engine::Vector2 uv) {
    if (!f.chart.Contains(uv) || f.radius.x <= 0 || f.radius.y <= 0) return false;
    float du = uv.x - f.centre.x;
    if (f.wrapU) {
      const float width = f.chart.u1 - f.chart.u0;
      du = std::remainder(du, width);
    }
    const float a = du / f.radius.x, b = (uv.y - f.centre.y) / f.radius.y;
    return a * a + b * b <= 1;
  }

  engine::PhysicsWorld& world_;
  const engine::GameObject& owner_;
  SprayReach reach_;
  std::vector<Approach> approaches_;
  const SurfaceProjection& surface_;
  engine::Matrix4x4 worldToLocal_;
  engine::Quaternion inverseRotation_;
  Vector3 scale_;
  Vector3 spot_;
  engine::Vector2 spotUv_;
  std::size_t last_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace

SprayReach SprayReach::Anywhere() {
  SprayReach reach;
  reach.heightSlack = std::numeric_limits<float>::infinity();
  reach.nozzleAhead = 0;
  reach.nozzleBelow = 0;
  reach.headRoom = 0;
  reach.bodyBelowEye = 0;
  reach.bodyRadius = 0;
  reach.stampRadius = std::numeric_limits<float>::infinity();
  return reach;
}

std::vector<int> HiddenSurface::Find(engine::PhysicsWorld& world, const engine::GameObject& owner,
                                     const SurfaceProjection& surface, int width, int height,
                                     const SprayReach& reach) {
  std::vector<int> hidden;
  if (width < 1 || height < 1 || !surface.IsValid()) return hidden;
  const engine::Transform& frame = owner.transform();
  const Vector3 scale = frame.lossyScale();
  // A part scaled flat has no surface a spray could miss.
  if (scale.x == 0 || scale.y == 0 || scale.z == 0) return hidden;
  // The switched-off pieces of the assembly are put in the world for the measure only: no
  // physics step runs before they are switched off again.
  std::vector<engine::Collider*> standing;
  const engine::Transform* assembly = &frame;
  while (assembly->parent()) assembly = assembly->parent();
  for (engine::Collider* c : assembly->gameObject().GetComponentsInChildren<engine::Collider>()) {
    if (!c->enabled() && !c->isTrigger()) {
      c->setEnabled(true);
      standing.push_back(c);
    }
  }
  world.SyncTransforms();
  Prober prober(world, owner, reach, surface);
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
            Vector3 n{at.normal.x / scale.x, at.normal.y / scale.y, at.normal.z / scale.z};
            n = frame.TransformDirection(n).normalized();
            pieces[count++] = {chart, prober.Hidden(frame.TransformPoint(at.point), n, mid)};
          }
          if (pieces[i].hidden) hidden.push_back(y * width + x);
        }
      }
    }
  }
  for (engine::Collider* c : standing) c->setEnabled(false);
  return hidden;
}

}  // namespace platform::painting
