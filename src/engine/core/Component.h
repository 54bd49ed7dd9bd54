#pragma once

#include "engine/core/Object.h"

namespace engine {

class Engine;
class GameObject;
class Transform;

// Base of everything attached to a game object. Owned by its game object.
class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Engine& engine() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Hooks for engine subsystems: attach/detach bracket the component's life on its object;
  // activity changes report when the object becomes active or inactive in the hierarchy.
  virtual void OnAttach() {}
  virtual void OnDetach() {}
  virtual void OnHierarchyActiveChanged(bool /*active*/) {}

 private:
  friend class GameObject;
  GameObject* owner_ = nullptr;
};

}  // namespace engine

// The lookups above are defined with the game object they search.
#include "engine/core/GameObject.h"  // IWYU pragma: export
