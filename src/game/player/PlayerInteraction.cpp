/*
 * Casts the view ray each frame, keeps the interactable it meets as the hovered one and routes
 * button presses. HoverPass writes viewHitDistance and currentInteractingObj; OnInteract only
 * reads the latter, so a press acts on what the last pass found. The outcome reaches the UI
 * through PlayerEvents.
 */
#include "game/player/PlayerInteraction.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/player/ItemPickandPlace.h"
#include "game/player/PlayerEvents.h"
#include "game/shell/GameController.h"

namespace game {

engine::Ref<PlayerInteraction> PlayerInteraction::instance;

// The cast goes from the interface to the engine component that implements it, whose lifetime the
// handle can track. A null target, or one that is not a component, leaves owner_ empty and the
// handle reads as empty.
InteractableRef::InteractableRef(InteractableObjects* target)
    : target_(target), owner_(dynamic_cast<engine::Component*>(target)) {}

void InteractableRef::reset() {
  target_ = nullptr;
  owner_.reset();
}

namespace {

engine::GameObject* CarriedItem() {
  GameController* game = GameController::instance.get();
  return game ? game->currentPicketItem.get() : nullptr;
}

}  // namespace

void PlayerInteraction::Awake() {
  // A second copy removes its whole game object, not just this component, and leaves instance
  // pointing at the first.
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void PlayerInteraction::Update() {
  HoverPass();
}

InteractableObjects* PlayerInteraction::InteractableOf(const engine::Collider& collider) {
  return collider.gameObject().GetComponentInParent<InteractableObjects>();
}

void PlayerInteraction::HoverPass() {
  InteractableObjects* found = nullptr;
  // Cleared first, so a miss or an unusable length does not leave the previous frame's distance
  // behind.
  viewHitDistance.reset();
  // NaN fails the comparison too; an unusable length sees nothing rather than asking the
  // physics world every frame.
  if (envInteractionDistance > 0) {
    const engine::Vector3 origin = transform().position();
    const engine::Vector3 direction = transform().forward().normalized();
    const auto hit = engine().Get<engine::PhysicsWorld>().Raycast(
        origin, direction, envInteractionDistance, engine::kDefaultRaycastLayers,
        engine::QueryTriggers::UseGlobal);
    if (hit && hit->collider) {
      // Recorded for whatever is hit. A wall in front of an interactable therefore sets the
      // distance but leaves found null, and nothing behind the wall is hovered.
      viewHitDistance = hit->distance;
      found = InteractableOf(*hit->collider);
    }
  } else if (!warnedDistance_) {
    // The flag is not cleared again, so the warning appears once per component rather than once a
    // frame.
    warnedDistance_ = true;
    engine().log().Warning("PlayerInteraction: envInteractionDistance " +
                           std::to_string(envInteractionDistance) +
                           " is not a positive length; nothing can be hovered");
  }

  if (!found) {
    Unhover();
    return;
  }
  // The old object's outline goes off before the new one's hover shows its own.
  if (InteractableObjects* previous = currentInteractingObj.get(); previous && previous != found)
    previous->TurnOffOutline();
  currentInteractingObj = found;
  // Called in every pass that finds an object, also when it is the same one as before, so
  // implementations must tolerate repeated calls.
  found->OnHoverItems();
}

// Runs in each pass without an interactable, not just when one is lost, so its events repeat every
// frame and listeners must cope with that.
void PlayerInteraction::Unhover() {
  auto& events = engine().Get<PlayerEvents>();
  events.hoverCleared.Emit();
  // While an item is carried the button stays as it is, so the item can still be thrown.
  if (!CarriedItem()) events.interactButtonChanged.Emit(0, false);
  if (InteractableObjects* previous = currentInteractingObj.get()) previous->TurnOffOutline();
  currentInteractingObj.reset();
}

void PlayerInteraction::OnInteract() {
  // A hovered object takes precedence over throwing, even with an item in hand.
  if (InteractableObjects* hovered = currentInteractingObj.get()) {
    hovered->OnInteract();
    return;
  }
  engine::GameObject* carried = CarriedItem();
  if (!carried) return;
  // Sent while the item still counts as carried; ThrowPickedObjects clears currentPicketItem.
  engine().Get<PlayerEvents>().toolButtonsHidden.Emit();
  if (auto* item = carried->GetComponent<ItemPickandPlace>()) {
    item->ThrowPickedObjects();
  } else {
    engine().log().Warning("PlayerInteraction: the carried item " + carried->name() +
                           " cannot be thrown: it is not a pick-and-place item");
  }
}

bool PlayerInteraction::isAlreadyIntreact() const {
  return static_cast<bool>(currentInteractingObj);
}

}  // namespace game
