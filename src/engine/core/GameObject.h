#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Behaviour;

class GameObject : public Object {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  Engine& engine() const { return engine_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and all its ancestors. Kept up to date by SetActive and re-parenting, so that
  // the frame loop's per-behaviour check does not walk the parent chain.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Build index of the scene that owns this object (-1: created outside any scene build).
  int scene() const { return scene_; }
  bool keepAlive() const { return keepAlive_; }
  std::uint64_t creationOrder() const { return creationOrder_; }
  bool destroyRequested() const { return destroyRequested_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component), KeyOf<T>());
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (T* t = c->template As<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (T* t = c->template As<T>()) out.push_back(t);
    return out;
  }
  // Depth first, self first; inactive objects are skipped unless asked for.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
      if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // Self, then ancestors, nearest first.
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Internal: called by the engine and the hierarchy code.
  void OnHierarchyActivityMaybeChanged(bool wasActive);

 private:
  friend class Engine;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (T* t = c->template As<T>()) out.push_back(t);
    for (Transform* c : transform_.children())
      c->gameObject().CollectInChildren<T>(out, includeInactive);
  }
  // `type` is the key of the component's concrete type.
  void Attach(std::unique_ptr<Component> component, const void* type);
  // Sets the cached flag of this object and of its descendants that are active themselves.
  void CacheActivity(bool active);
  // Brings the behaviours' mirror of this object's state up to date.
  void RefreshBehaviours();
  void NotifyActivity(bool active, bool changedHere);
  void RemoveComponent(Component* component);

  Engine& engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  Transform transform_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  int scene_ = -1;
  bool keepAlive_ = false;
  bool destroyRequested_ = false;
  std::uint64_t creationOrder_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
};

inline Transform& Component::transform() const {
  return owner_->transform();
}
inline Engine& Component::engine() const {
  return owner_->engine();
}
template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return owner_->GetComponentInParent<T>();
}

}  // namespace engine
