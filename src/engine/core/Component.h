#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Component;
class Engine;
class GameObject;
class Transform;

// A C++ type's identity for component lookups: the address of a constant of its own, so naming
// a type costs no type-name comparison.
template <class T>
struct TypeKey {
  static constexpr char key = 0;
};
template <class T>
constexpr const void* KeyOf() {
  return &TypeKey<std::remove_cv_t<T>>::key;
}

// What one concrete component type is, as far as lookups have asked: for each type it has been
// looked up as, whether it is one and where that part of it lies. The first lookup of a type
// asks dynamic_cast; the answer holds for every object of the concrete type (its layout is
// fixed), so later lookups scan a short list of keys instead of walking the class hierarchy.
class ComponentType {
 public:
  template <class T>
  T* Cast(Component* c) {
    const void* key = KeyOf<T>();
    for (const Answer& a : answers_)
      if (a.key == key) return a.offset == kNot ? nullptr : Adjust<T>(c, a.offset);
    return Learn<T>(c, key);
  }

 private:
  static constexpr std::ptrdiff_t kNot = PTRDIFF_MIN;
  struct Answer {
    const void* key;
    std::ptrdiff_t offset;  // from the Component part to the T part, or kNot
  };

  template <class T>
  static T* Adjust(Component* c, std::ptrdiff_t offset) {
    if constexpr (std::is_base_of_v<Component, std::remove_cv_t<T>>) {
      return static_cast<T*>(c);
    } else {
      // A cross-cast to an interface that is not a component: the same offset as dynamic_cast
      // found for this concrete type.
      return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + offset);
    }
  }
  template <class T>
  T* Learn(Component* c, const void* key);

  std::vector<Answer> answers_;
};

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

  // This component as a T (its own type or any base or interface of it), or nullptr: what
  // dynamic_cast says, remembered per concrete type. Only for components on a game object.
  template <class T>
  T* As() {
    return type_->Cast<T>(this);
  }
  template <class T>
  const T* As() const {
    return type_->Cast<const T>(const_cast<Component*>(this));
  }

 private:
  friend class GameObject;
  GameObject* owner_ = nullptr;
  ComponentType* type_ = nullptr;
};

template <class T>
T* ComponentType::Learn(Component* c, const void* key) {
  T* t = dynamic_cast<T*>(c);
  const std::ptrdiff_t offset =
      t ? reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c) : kNot;
  answers_.push_back({key, offset});
  return t;
}

}  // namespace engine

// The lookups above are defined with the game object they search.
#include "engine/core/GameObject.h"  // IWYU pragma: export
