#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct ColliderSlot;
}

// Description of a collider's primitive, in the object's local space before scaling.
struct ColliderShape {
  enum class Kind { Box, Sphere, Capsule };
  Kind kind = Kind::Box;
  Vector3 center;
  Vector3 size{1, 1, 1};  // box: full size; sphere: x = radius; capsule: x = radius, y = height
};

// Base of the box, sphere and capsule colliders and of the character controller.
//
// A collider is a Behaviour so that it has the same `enabled` flag as every other component
// (setEnabled). It takes part in physics exactly while it is active and enabled: a disabled
// collider, or one on an inactive object, is removed from the physics world at once and is seen
// by no query, contact, trigger or particle. While its Awake is deferred (inside a scene build) it
// is not in the world yet.
//
// A collider is static unless its object or an ancestor carries a Rigidbody, in which case it
// moves with that body. Static colliders follow their object's transform (see
// PhysicsWorld::SyncTransforms). The shape is scaled by the object's lossy scale.
class Collider : public Behaviour {
 public:
  ~Collider() override;

  bool isTrigger() const { return isTrigger_; }
  void setIsTrigger(bool trigger);

  // The Rigidbody this collider moves with, or nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  // True while the collider is in the physics world (active, enabled, awake).
  bool inWorld() const;

  virtual ColliderShape shape() const = 0;

  void OnAttach() override;
  void OnDetach() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Subclasses call this when a shape parameter changes.
  void ShapeChanged();
  PhysicsWorld* world() const { return world_; }
  physics_detail::ColliderSlot* slot() const { return slot_; }
  // Finite and not negative; otherwise a warning and false.
  bool CheckDimension(float value, const char* what) const;
  bool CheckVector(const Vector3& value, const char* what) const;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  physics_detail::ColliderSlot* slot_ = nullptr;
  bool isTrigger_ = false;
};

}  // namespace engine
