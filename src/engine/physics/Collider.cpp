/*
 * Ties a component's life to its slot in the physics world: attaching obtains the slot, enabling
 * and disabling set whether it is wanted, and detaching or destruction gives it back. The slot is
 * null before attaching and after detaching, so the methods test it before use.
 */
#include "engine/physics/Collider.h"

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Collider::~Collider() {
  if (world_ && slot_) world_->impl().RemoveCollider(slot_);
}

void Collider::OnAttach() {
  world_ = &engine().Get<PhysicsWorld>();
  slot_ = world_->impl().AddCollider(*this);
}

void Collider::OnDetach() {
  if (world_ && slot_) world_->impl().RemoveCollider(slot_);
  // Cleared so that the destructor, which runs the same test, does not remove the slot twice.
  slot_ = nullptr;
}

void Collider::OnEnable() {
  if (world_ && slot_) world_->impl().SetWanted(*slot_, true);
}

void Collider::OnDisable() {
  if (world_ && slot_) world_->impl().SetWanted(*slot_, false);
}

void Collider::setIsTrigger(bool trigger) {
  if (trigger == isTrigger_) return;
  isTrigger_ = trigger;
  ShapeChanged();
}

void Collider::ShapeChanged() {
  if (world_ && slot_ && slot_->wanted) world_->impl().Refresh(*slot_);
}

Rigidbody* Collider::attachedRigidbody() const {
  // In the world the slot's body decides, and no body means static. Outside it the object's
  // parents are searched, except for a controller, which has no body.
  if (slot_ && slot_->inWorld) return slot_->body ? slot_->body->rb : nullptr;
  if (slot_ && slot_->isController) return nullptr;
  return GetComponentInParent<Rigidbody>();
}

bool Collider::inWorld() const {
  return slot_ && slot_->inWorld;
}

bool Collider::CheckDimension(float value, const char* what) const {
  if (std::isfinite(value) && value >= 0) return true;
  engine().log().Warning("Physics: " + gameObject().name() + " refused an invalid " + what);
  return false;
}

bool Collider::CheckVector(const Vector3& value, const char* what) const {
  if (value.isFinite()) return true;
  engine().log().Warning("Physics: " + gameObject().name() + " refused a NaN or infinite " + what);
  return false;
}

}  // namespace engine
