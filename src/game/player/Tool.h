#pragma once

#include "game/player/InteractableObjects.h"
#include "game/player/ItemPickandPlace.h"
#include "game/restoration/ToolType.h"

namespace game {

// A physical tool lying in the workshop. Interacting with it takes it into hand and makes its
// type the player's current tool.
class Tool : public ItemPickandPlace, public InteractableObjects {
 public:
  ToolType toolType = ToolType::None;

  void OnHoverItems() override;
  void OnInteract() override;
  void TurnOffOutline() override;
};

}  // namespace game
