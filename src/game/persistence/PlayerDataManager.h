#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/persistence/PlayerData.h"

// Owns the player's record for the whole run: loaded once when the manager is created, then
// read and changed in memory by the rest of the game.
class PlayerDataManager : public engine::Behaviour {
 public:
  // The one manager; a later copy destroys its own object.
  static engine::Ref<PlayerDataManager> instance;

  // The live record; never empty once the manager exists.
  PlayerData playerData;

  void Awake() override;
  // The saved record, or a new one when there is none or it cannot be read.
  void LoadPlayerData();
};
