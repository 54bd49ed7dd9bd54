#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

// The workshop's session controller: holds the references that workshop code shares (the camera,
// the player's body and the item the player carries).
class GameController : public engine::Behaviour {
 public:
  // The scene's single session controller; a later copy destroys its own object.
  static engine::Ref<GameController> instance;

  // The player's camera; carried items are parented to it.
  engine::Ref<engine::GameObject> MainCamera;
  // The player's body, whose pose is saved with the player record.
  engine::Ref<engine::GameObject> player;
  // The tool or item the player carries now, empty when none.
  engine::Ref<engine::GameObject> currentPicketItem;

  void Awake() override;

  // Copies the player's world pose into the player record before that record is saved.
  void UpdatePlayerPosition();
};
