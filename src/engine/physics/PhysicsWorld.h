#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class CharacterController;
class Collider;
class Rigidbody;

// The physics subsystem (engine.Get<PhysicsWorld>()), on Bullet.
//
// Each fixed step (0.02 s): transforms are synchronised into the world, forces applied, the
// world stepped, dynamic bodies write their pose back to their transforms, then trigger
// enter/exit callbacks are raised.
//
// Triggers: OnTriggerEnter/OnTriggerExit(Collider& other) go to the behaviours of both
// colliders' objects (and of each collider's rigid body object when that is another object),
// once per entry, after the physics step. A pair counts only when one of the two has a Rigidbody
// or is a CharacterController. When either collider is disabled or its object deactivated, the
// exit is raised at the next step (to the side that is still active); when a collider is
// destroyed, its pairs end without an exit.
//
// Callbacks (triggers, particle hits, controller hits) reach behaviours that have woken up and
// are active and enabled; disabled behaviours get none.
//
// Transform sync: static and kinematic colliders follow their object's transform when its
// version changes. The world is brought up to date at the start of every physics step, before
// the frame's input/Update phase, and before the first query or Move of each such phase; a
// transform moved in the middle of a phase is seen by queries after the next of these points or
// after an explicit SyncTransforms(). Enabling, disabling and shape changes take effect at once.
//
// Queries: a ray does not see a collider that contains its origin, a sphere cast does not see
// colliders the sphere overlaps at its start. Disabled colliders and colliders of inactive
// objects are invisible. NaN or infinite arguments are refused with a warning (no hit).
class PhysicsWorld : public Subsystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;

  Vector3 gravity() const { return gravity_; }
  void setGravity(const Vector3& g);

  // Engine-wide: whether queries with QueryTriggers::UseGlobal see trigger colliders.
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void setQueriesHitTriggers(bool hit) { queriesHitTriggers_ = hit; }

  // Closest hit along the ray within maxDistance (clamped to kMaxQueryDistance). A zero
  // direction hits nothing.
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance = kInfinity,
                                    QueryTriggers triggers = QueryTriggers::UseGlobal);
  std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                    float maxDistance, int layerMask,
                                    QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Closest hit on the segment from..to.
  std::optional<RaycastHit> Linecast(const Vector3& from, const Vector3& to,
                                     int layerMask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Linecast(from, to, layerMask, triggers) for each segment, all in one call: the world is
  // brought up to date once and the segments go through the broadphase together (a particle
  // system's step). `hits` ends with the hits of the segments that hit something, in segment
  // order.
  void Linecasts(std::span<const LineSegment> segments, std::vector<SegmentHit>& hits,
                 int layerMask = kDefaultRaycastLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal);
  // First collider a sphere of `radius` touches when swept from origin along direction.
  std::optional<RaycastHit> SphereCast(const Vector3& origin, float radius,
                                       const Vector3& direction, float maxDistance = kInfinity,
                                       int layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);
  // Colliders touching or inside the sphere, in the order they were created.
  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius,
                                       int layerMask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::UseGlobal);

  // Brings every collider and kinematic body up to date with its transform now.
  void SyncTransforms();

  // Number of colliders currently in the world (diagnostics, tests).
  int colliderCount() const;

  void FixedStep(float dt) override;
  void ProcessInput() override;

  // Internal: the world's Bullet side, used by the collider, body and controller code.
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  // True for a finite vector; otherwise warns and returns false. Inline: every query checks its
  // arguments.
  bool CheckFinite(const Vector3& v, const char* what) const {
    return v.isFinite() || Refuse(what);
  }
  bool Refuse(const char* what) const;
  // The closest hit along origin + dir * t, t up to length (dir of unit length; a zero or
  // non-finite dir hits nothing).
  std::optional<RaycastHit> CastRay(const Vector3& origin, const Vector3& dir, float length,
                                    int layerMask, QueryTriggers triggers);
  void SyncIfStale();

  std::unique_ptr<Impl> impl_;
  Vector3 gravity_{0, -9.81f, 0};
  bool queriesHitTriggers_ = true;
  long syncedFrame_ = -1;
  double syncedFixedTime_ = -1;
  bool syncedInFixedStep_ = false;
};

}  // namespace engine
