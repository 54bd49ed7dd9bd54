#pragma once

#include "engine/core/Behaviour.h"
#include "game/restoration/InteractableObjects.h"

namespace game {

// The workshop computer: hovered it shows its name, the interact button and its outline;
// interacted it opens the computer panel with the mail.
class Computer : public engine::Behaviour, public InteractableObjects {
 public:
  void OnHoverItems() override;
  void OnInteract() override;
  void TurnOffOutline() override;
};

}  // namespace game
