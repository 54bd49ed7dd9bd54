/*
 * Forwards a body's settings, velocities and forces to the physics world, and falls back on its
 * own fields when there is no live body. OnAttach obtains the slot that links the component to the
 * world; the setters then either patch slot_->body directly or ask the world to rebuild it.
 * OnAttach sets world_ before slot_, so code that has found a slot uses world_ without another
 * check. Plain forces gather in the slot, while impulses and velocity changes act at once.
 * Kinematic bodies ignore forces and velocity writes.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

namespace {
// NaN and infinities fail before the sign test. Mass is checked with allowZero false because
// impulses are divided by it; drag may be zero.
bool ValidScalar(float v, bool allowZero) {
  return std::isfinite(v) && (allowZero ? v >= 0 : v > 0);
}
}  // namespace

Rigidbody::~Rigidbody() {
  if (world_ && slot_) world_->impl().RemoveBody(slot_);
}

void Rigidbody::OnAttach() {
  world_ = &engine().Get<PhysicsWorld>();
  slot_ = world_->impl().AddBody(*this);
  world_->impl().ReattachSubtree(gameObject());
  // The rebuild comes last, once the slot exists and the subtree has been reattached with this
  // body present.
  if (slot_) world_->impl().RebuildBody(*slot_);
}

void Rigidbody::OnDetach() {
  if (world_ && slot_) world_->impl().RemoveBody(slot_);
  // Clearing the slot keeps the destructor from removing the same body again and sends later
  // getters to the stored fields or the transform.
  slot_ = nullptr;
}

void Rigidbody::OnHierarchyActiveChanged(bool /*active*/) {
  if (world_ && slot_) world_->impl().RebuildBody(*slot_);
}

// Callers return when this is false, so a refused vector leaves the stored state as it was.
bool Rigidbody::CheckFinite(const Vector3& v, const char* what) const {
  if (v.isFinite()) return true;
  engine().log().Warning("Physics: " + gameObject().name() + " refused a NaN or infinite " + what);
  return false;
}

void Rigidbody::setMass(float mass) {
  if (!ValidScalar(mass, false)) {
    engine().log().Warning("Physics: " + gameObject().name() + " refused mass " +
                           std::to_string(mass));
    return;
  }
  mass_ = mass;
  if (slot_) world_->impl().RebuildBody(*slot_);
}

void Rigidbody::setUseGravity(bool use) {
  useGravity_ = use;
  if (slot_ && slot_->inWorld && !isKinematic_) {
    // Gravity is held per body, so switching it off means a zero vector. Waking the body lets a
    // sleeping one react to the change.
    slot_->body->setGravity(use ? ToBt(world_->gravity()) : btVector3(0, 0, 0));
    slot_->body->activate(true);
  }
}

void Rigidbody::setIsKinematic(bool kinematic) {
  if (kinematic == isKinematic_) return;
  // Stored before the rebuild, so the new mode is already readable there. Without a slot the kept
  // velocities are cleared here instead.
  isKinematic_ = kinematic;
  if (slot_)
    world_->impl().RebuildBody(*slot_, true);
  else
    velocity_ = angularVelocity_ = Vector3::zero();
}

void Rigidbody::setDrag(float drag) {
  if (!ValidScalar(drag, true)) {
    engine().log().Warning("Physics: " + gameObject().name() + " refused drag " +
                           std::to_string(drag));
    return;
  }
  drag_ = drag;
  // Bullet scales velocity by (1 - damping)^dt, so a damping of 1 - exp(-drag) decays it as
  // exp(-drag * dt). Drag 1 gives about 0.632, leaving 37% of the speed after one second. One call
  // sets both dampings, so the angular one is passed again.
  if (slot_ && slot_->inWorld)
    slot_->body->setDamping(1 - std::exp(-drag_), 1 - std::exp(-angularDrag_));
}

void Rigidbody::setAngularDrag(float drag) {
  if (!ValidScalar(drag, true)) {
    engine().log().Warning("Physics: " + gameObject().name() + " refused angular drag " +
                           std::to_string(drag));
    return;
  }
  angularDrag_ = drag;
  if (slot_ && slot_->inWorld)
    slot_->body->setDamping(1 - std::exp(-drag_), 1 - std::exp(-angularDrag_));
}

void Rigidbody::setFreezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  // Stops any present spin; the zero angular factor below only keeps later impulses from adding
  // more.
  if (freeze) setAngularVelocity(Vector3::zero());
  if (slot_ && slot_->inWorld)
    slot_->body->setAngularFactor(freeze ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
}

Vector3 Rigidbody::velocity() const {
  // While simulated, the live body is the source, since physics steps change its velocity without
  // touching velocity_.
  if (slot_ && slot_->inWorld && !isKinematic_) return FromBt(slot_->body->getLinearVelocity());
  return velocity_;
}

void Rigidbody::setVelocity(const Vector3& v) {
  if (!CheckFinite(v, "velocity") || isKinematic_) return;
  velocity_ = v;
  if (slot_ && slot_->inWorld) {
    slot_->body->setLinearVelocity(ToBt(v));
    slot_->body->activate(true);
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (slot_ && slot_->inWorld && !isKinematic_) return FromBt(slot_->body->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::setAngularVelocity(const Vector3& w) {
  if (!CheckFinite(w, "angular velocity") || isKinematic_) return;
  angularVelocity_ = freezeRotation_ ? Vector3::zero() : w;
  if (slot_ && slot_->inWorld) {
    slot_->body->setAngularVelocity(ToBt(angularVelocity_));
    slot_->body->activate(true);
  }
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  if (!CheckFinite(force, "force") || isKinematic_ || !slot_) return;
  switch (mode) {
    case ForceMode::Force:
      slot_->pendingForce += force;
      break;
    // Queued as a force, so mass is multiplied in: mass 2 and acceleration 3 queue 6. An impulse
    // is divided by mass instead: 10 on mass 2 adds 5 to the velocity.
    case ForceMode::Acceleration:
      slot_->pendingForce += force * mass_;
      break;
    case ForceMode::Impulse:
      setVelocity(velocity() + force / mass_);
      break;
    case ForceMode::VelocityChange:
      setVelocity(velocity() + force);
      break;
  }
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& worldPoint,
                                   ForceMode mode) {
  if (!CheckFinite(force, "force") || !CheckFinite(worldPoint, "force position") || isKinematic_ ||
      !slot_)
    return;
  // The centre of mass is the object's origin, so this offset is the lever arm. A force (1, 0, 0)
  // at arm (0, 1, 0) adds torque (0, 0, -1).
  Vector3 arm = worldPoint - position();
  switch (mode) {
    case ForceMode::Force:
    case ForceMode::Acceleration: {
      Vector3 f = mode == ForceMode::Force ? force : force * mass_;
      slot_->pendingForce += f;
      slot_->pendingTorque += Vector3::Cross(arm, f);
      break;
    }
    case ForceMode::Impulse:
    case ForceMode::VelocityChange: {
      // A velocity change is scaled by mass so that both modes share one impulse call, which
      // alters linear and angular velocity together.
      Vector3 impulse = mode == ForceMode::Impulse ? force : force * mass_;
      if (slot_->inWorld) {
        slot_->body->applyImpulse(ToBt(impulse), ToBt(arm));
        slot_->body->activate(true);
      } else {
        // Without a live body only the linear part is kept.
        velocity_ += impulse / mass_;
      }
      break;
    }
  }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  if (!CheckFinite(torque, "torque") || isKinematic_ || !slot_ || freezeRotation_) return;
  switch (mode) {
    case ForceMode::Force:
      slot_->pendingTorque += torque;
      break;
    case ForceMode::Acceleration:
      // Applied at once as one fixed step's worth of angular velocity, so no inertia is needed.
      setAngularVelocity(angularVelocity() + torque * static_cast<float>(Time::kFixedDeltaTime));
      break;
    case ForceMode::Impulse:
      if (slot_->inWorld) {
        slot_->body->applyTorqueImpulse(ToBt(torque));
        slot_->body->activate(true);
      }
      break;
    case ForceMode::VelocityChange:
      setAngularVelocity(angularVelocity() + torque);
      break;
  }
}

Vector3 Rigidbody::position() const {
  if (slot_ && slot_->inWorld) return FromBt(slot_->body->getWorldTransform().getOrigin());
  return transform().position();
}

Quaternion Rigidbody::rotation() const {
  if (slot_ && slot_->inWorld) return FromBt(slot_->body->getWorldTransform().getRotation());
  return transform().rotation();
}

void Rigidbody::MovePosition(const Vector3& position) {
  if (!CheckFinite(position, "position")) return;
  transform().setPosition(position);
}

void Rigidbody::MoveRotation(const Quaternion& rotation) {
  if (!rotation.isFinite()) {
    engine().log().Warning("Physics: " + gameObject().name() +
                           " refused a NaN or infinite rotation");
    return;
  }
  transform().setRotation(rotation);
}

bool Rigidbody::IsSleeping() const {
  // A kinematic or unsimulated body never counts as asleep.
  return slot_ && slot_->inWorld && !isKinematic_ && !slot_->body->isActive();
}

void Rigidbody::WakeUp() {
  if (slot_ && slot_->inWorld) slot_->body->activate(true);
}

bool Rigidbody::isSimulated() const {
  return slot_ && slot_->inWorld;
}

}  // namespace engine
