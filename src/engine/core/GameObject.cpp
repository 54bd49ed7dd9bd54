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
  for (Transform* c : transform_.children_) c->parent_ = nullptr;
  transform_.children_.clear();
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  OnHierarchyActivityMaybeChanged(wasActive);
}

void GameObject::OnHierarchyActivityMaybeChanged(bool wasActive) {
  bool now = activeInHierarchy();
  if (now != wasActive) NotifyActivity(now, true);
}

void GameObject::NotifyActivity(bool active, bool changedHere) {
  // Descendants that are inactive themselves do not change.
  if (!changedHere && !activeSelf_) return;
  for (auto& c : components_) {
    c->OnHierarchyActiveChanged(active);
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) engine_.ActivityChanged(*b, active);
  }
  // Copy: callbacks may re-parent children.
  std::vector<Transform*> children = transform_.children_;
  for (Transform* child : children) child->gameObject().NotifyActivity(active, false);
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->owner_ = this;
  components_.push_back(std::move(component));
  raw->OnAttach();
  if (auto* b = dynamic_cast<Behaviour*>(raw)) engine_.ComponentAdded(b);
}

void GameObject::RemoveComponent(Component* component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& c) { return c.get() == component; });
  if (it == components_.end()) return;
  std::unique_ptr<Component> owned = std::move(*it);
  components_.erase(it);
  owned->OnDetach();
}

}  // namespace engine
