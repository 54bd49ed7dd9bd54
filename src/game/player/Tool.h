#pragma once

#include "game/player/ItemPickandPlace.h"
#include "game/restoration/InteractableObjects.h"
#include "game/restoration/ToolHolder.h"
#include "game/restoration/ToolType.h"

namespace game {

// A physical tool lying in the workshop. Interacting with it takes it into hand and makes its
// type the player's current tool.
class Tool : public ItemPickandPlace, public InteractableObjects, public SprayingTool {
 public:
  ToolType toolType = ToolType::None;

  ToolType SprayToolType() const override { return toolType; }

  // The carried item (GameController::currentPicketItem) as a tool, if it is one.
  static Tool* Carried();

  void OnHoverItems() override;
  void OnInteract() override;
  void TurnOffOutline() override;
};

}  // namespace game
