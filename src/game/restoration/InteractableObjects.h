#pragma once

namespace game {

// What the view ray can point at. Implemented by components (TankPart, Tool, Computer) next to
// the engine's component base, so the driver finds them with a component lookup from the hit
// collider. The operations are called in this order over a hover.
class InteractableObjects {
 public:
  virtual ~InteractableObjects() = default;

  // The object is under the view ray; called every frame while it stays there, so it must be
  // safe to repeat.
  virtual void OnHoverItems() = 0;
  // The interact button was pressed while the object was hovered.
  virtual void OnInteract() = 0;
  // The object stopped being hovered.
  virtual void TurnOffOutline() = 0;

 protected:
  InteractableObjects() = default;
  InteractableObjects(const InteractableObjects&) = default;
  InteractableObjects& operator=(const InteractableObjects&) = default;
};

}  // namespace game
