#pragma once

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/persistence/PlayerData.h"

namespace game {

// Owns the player's record for the whole run: loaded once when the manager is created, then
// read and changed in memory by the rest of the game, and written back under "Player" (with the
// player's pose) whenever the application goes to the background or quits while the workshop
// is loaded. In the main menu nothing is written: the record in memory is the truth.
class PlayerDataManager : public engine::Behaviour {
 public:
  // The one manager; a later copy destroys its own object.
  static engine::Ref<PlayerDataManager> instance;

  // The live record; never empty once the manager exists.
  PlayerData playerData;

  static constexpr const char* kFileName = "Player";

  void Awake() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // The saved record, or a new one when there is none or it cannot be read.
  void LoadPlayerData();
  // Adds `_val` (which may be negative) to the cash; nothing is saved or shown.
  void UpdateCash(int _val);

  // Set by the workshop's session controller while the workshop runs: writes the player's pose
  // into playerData and says whether there is a workshop session; a save happens only then.
  std::function<bool()> updatePlayerPosition;

 private:
  void SaveWhileInWorkshop();
};

}  // namespace game
