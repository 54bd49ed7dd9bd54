#pragma once

#include <optional>

#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/restoration/InteractableObjects.h"

namespace engine {
class Collider;
}

namespace game {

// Weak handle to an interactable: reads as empty once the component that implements it is
// destroyed, like engine::Ref does for engine objects.
class InteractableRef {
 public:
  InteractableRef() = default;
  InteractableRef(InteractableObjects* target);  // NOLINT(google-explicit-constructor)

  InteractableObjects* get() const { return owner_ ? target_ : nullptr; }
  InteractableObjects* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset();

 private:
  InteractableObjects* target_ = nullptr;
  engine::Ref<engine::Component> owner_;
};

// Drives the view ray. Sits on the player's view object, whose position and forward direction
// define the ray. Each frame the first object on the ray that is an interactable becomes the
// hovered one: it is told it is hovered, and the one hovered before is told to switch its
// outline off. The interact button passes its press to the hovered object; with nothing hovered
// the press throws away the carried item.
class PlayerInteraction : public engine::Behaviour {
 public:
  static constexpr float kDefaultInteractionDistance = 3.0f;

  // The workshop scene's single driver; a later copy destroys its own object.
  static engine::Ref<PlayerInteraction> instance;

  // The ray's maximum length in world units.
  float envInteractionDistance = kDefaultInteractionDistance;
  // The hovered interactable, empty when none.
  InteractableRef currentInteractingObj;
  // How far the latest hover pass's ray went before it hit anything (interactable or not);
  // empty when it hit nothing within its length. A carried tool's spray aims there.
  std::optional<float> viewHitDistance;

  void Awake() override;
  void Update() override;

  // The hover pass: decides the hovered interactable afresh from the view ray.
  void HoverPass();
  // The interact button's action, against the most recent hover pass.
  void OnInteract();
  // True while an interactable is hovered.
  bool isAlreadyIntreact() const;

  // The interactable of a collider: on its own object, else on the nearest ancestor that has one.
  static InteractableObjects* InteractableOf(const engine::Collider& collider);

 private:
  void Unhover();

  bool warnedDistance_ = false;
};

}  // namespace game
