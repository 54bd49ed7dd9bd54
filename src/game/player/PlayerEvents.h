#pragma once

#include "engine/core/Subsystem.h"
#include "game/restoration/Event.h"
#include "game/restoration/ToolType.h"

namespace game {

// What the player's body, hands and view ray announce. One per engine
// (engine.Get<PlayerEvents>()); the UI controller and the tutorial listen. Names and messages
// for the player go through RestorationEvents (interactableHovered, messageToShow).
class PlayerEvents : public engine::Subsystem {
 public:
  using engine::Subsystem::Subsystem;

  // Nothing is under the view ray any more: the hovered name goes.
  Event<> hoverCleared;
  // The interact button shows (or hides) with icon `icon` (0 interact, 1 an item in hand).
  Event<int, bool> interactButtonChanged;
  // A tool was taken into the hand (the first pickup ever dismisses the tutorial's footprints).
  Event<ToolType> toolPickedUp;
  // The carried tool's press-and-hold buttons are due: the paint button for the painting gun,
  // the rust button for the sander.
  Event<ToolType> toolButtonsShown;
  // The carried item is about to leave the hand: the tool buttons go.
  Event<> toolButtonsHidden;
  // The workshop computer was used: its panel opens.
  Event<> computerOpened;
};

}  // namespace game
