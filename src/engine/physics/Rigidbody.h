#pragma once

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/physics/PhysicsTypes.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodySlot;
}

// A body simulated by the physics world. Its shape is made of the non-trigger colliders on its
// object and on descendants that have no Rigidbody of their own; its centre of mass is the
// object's origin. A body without any active collider is not simulated.
//
// Dynamic bodies write their pose to the object's transform after each physics step; moving the
// transform of a dynamic body teleports it (keeping its velocity). Kinematic bodies follow their
// transform and push dynamic bodies out of the way; forces do not act on them.
//
// A Component, not a Behaviour: it has no enabled flag and is simulated while its object is
// active. Invalid input (NaN or infinite values, non-positive mass) is refused with a warning.
class Rigidbody : public Component {
 public:
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void setMass(float mass);
  bool useGravity() const { return useGravity_; }
  void setUseGravity(bool use);
  // Making a body kinematic stops it (velocity zero); making it dynamic again starts it at rest.
  bool isKinematic() const { return isKinematic_; }
  void setIsKinematic(bool kinematic);
  // Linear drag: velocity decays as exp(-drag * t).
  float drag() const { return drag_; }
  void setDrag(float drag);
  float angularDrag() const { return angularDrag_; }
  void setAngularDrag(float drag);
  bool freezeRotation() const { return freezeRotation_; }
  void setFreezeRotation(bool freeze);

  Vector3 velocity() const;
  void setVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // radians per second
  void setAngularVelocity(const Vector3& w);

  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

  // Pose of the body (the object's world position and rotation).
  Vector3 position() const;
  Quaternion rotation() const;
  // Moves the object; a kinematic body sweeps there during the next step.
  void MovePosition(const Vector3& position);
  void MoveRotation(const Quaternion& rotation);

  bool IsSleeping() const;
  void WakeUp();
  // True while the body is part of the simulation (active object with at least one collider).
  bool isSimulated() const;

  void OnAttach() override;
  void OnDetach() override;
  void OnHierarchyActiveChanged(bool active) override;

 private:
  friend class PhysicsWorld;
  bool CheckFinite(const Vector3& v, const char* what) const;

  PhysicsWorld* world_ = nullptr;
  physics_detail::BodySlot* slot_ = nullptr;
  float mass_ = 1;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  bool freezeRotation_ = false;
  // Velocity kept while the body is not simulated, handed to it when it joins the world.
  Vector3 velocity_;
  Vector3 angularVelocity_;
};

}  // namespace engine
