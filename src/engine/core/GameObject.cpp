/*
 * Keeps each object's cached activity, and the copy its behaviours hold, in step with the
 * hierarchy, and owns the object's components. An activity change makes two passes over the
 * subtree: CacheActivity rewrites the flags, then NotifyActivity makes the callbacks. Attach and
 * RemoveComponent move components in and out of the owning list around their OnAttach and OnDetach
 * calls.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Children are destroyed by the engine before their parent; anything left is detached.
  transform_.DetachFromParent();
  // An orphan becomes a root, so only its own flag counts: a child with activeSelf_ true under an
  // inactive parent turns active here, without callbacks.
  for (Transform* c : transform_.children_) {
    c->parent_ = nullptr;
    c->gameObject().CacheActivity(c->gameObject().activeSelf_);
  }
  transform_.children_.clear();
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool wasActive = activeInHierarchy_;
  activeSelf_ = active;
  OnHierarchyActivityMaybeChanged(wasActive);
}

void GameObject::OnHierarchyActivityMaybeChanged(bool wasActive) {
  const Transform* parent = transform_.parent();
  // SetActive(true) under an inactive parent gives now == false, equal to wasActive, so no
  // callback runs.
  bool now = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  if (now == wasActive) return;
  // The whole subtree is up to date before any callback runs: a handler may look at any of it.
  CacheActivity(now);
  NotifyActivity(now, true);
}

void GameObject::CacheActivity(bool active) {
  activeInHierarchy_ = active;
  RefreshBehaviours();
  for (Transform* c : transform_.children_) {
    GameObject& child = c->gameObject();
    // A child that is inactive itself already has false cached, whatever its parent does.
    if (child.activeSelf_) child.CacheActivity(active);
  }
}

void GameObject::RefreshBehaviours() {
  // Once destruction is requested, behaviours stop counting as live even if the object is still
  // active.
  const bool live = activeInHierarchy_ && !destroyRequested_;
  for (auto& c : components_)
    if (auto* b = c->As<Behaviour>()) {
      b->ownerLive_ = live;
      engine_.UpdateGate(*b);
    }
}

void GameObject::NotifyActivity(bool active, bool changedHere) {
  // Descendants that are inactive themselves do not change.
  if (!changedHere && !activeSelf_) return;
  for (auto& c : components_) {
    c->OnHierarchyActiveChanged(active);
    if (auto* b = c->As<Behaviour>()) engine_.ActivityChanged(*b, active);
  }
  // Copy: callbacks may re-parent children.
  std::vector<Transform*> children = transform_.children_;
  for (Transform* child : children) child->gameObject().NotifyActivity(active, false);
}

void GameObject::Attach(std::unique_ptr<Component> component, const void* type) {
  Component* raw = component.get();
  // Must precede OnAttach: the component reaches its engine and transform through owner_.
  raw->owner_ = this;
  raw->type_ = &engine_.ComponentTypeOf(type);
  components_.push_back(std::move(component));
  raw->OnAttach();
  if (auto* b = raw->As<Behaviour>()) engine_.ComponentAdded(b);
}

void GameObject::RemoveComponent(Component* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return;
  // Taking ownership first keeps the component alive through OnDetach, when the list no longer
  // holds it; it is freed on return.
  std::unique_ptr<Component> owned = std::move(*it);
  components_.erase(it);
  owned->OnDetach();
}

}  // namespace engine
