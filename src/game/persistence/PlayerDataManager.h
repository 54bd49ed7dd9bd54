#pragma once

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/persistence/PlayerData.h"

namespace game {

// Owns the player's record for the whole run: loaded once when the manager is created, then
// read and changed in memory by the rest of the game, and written back under "Player" (with the
// player's pose) whenever the application goes to the background or quits while the workshop
// is loaded, and at once whenever the cash changes for a reason that must last (a delivery's
// reward, a repair's charge) and on Home. In the main menu nothing is written by the background
// and quit notices: the record in memory is the truth.
//
// Every save after the first lasting change first writes the cash it is about to save into the
// stored settings ("cashOnFile"), flushed, and only then the record. The settings are the commit point: a
// delivery puts the order's end ("process" + index = 0) and its reward's cash into the same
// settings write, so a kill at any instant leaves either neither or both on file; the record may
// lag one save behind, and LoadPlayerData takes the committed cash when it does.
class PlayerDataManager : public engine::Behaviour {
 public:
  // The one manager; a later copy destroys its own object.
  static engine::Ref<PlayerDataManager> instance;

  // The live record; never empty once the manager exists.
  PlayerData playerData;

  static constexpr const char* kFileName = "Player";
  // Stored-settings key of the cash the last save of the record committed.
  static constexpr const char* kCashOnFileKey = "cashOnFile";

  void Awake() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // The saved record, or a new one when there is none or it cannot be read; its cash is the
  // committed one ("cashOnFile") when the record lags behind it.
  void LoadPlayerData();
  // Puts the cash into the stored settings without flushing them, so that the caller's next
  // flush commits it together with its own change (a delivery: the order's end).
  void StageCashOnFile();
  // Commits the cash (a settings flush) and writes the record, with the player's pose while the
  // workshop is loaded. The save point of every lasting change of the cash.
  void SavePlayerData();
  // Adds `_val` (which may be negative) to the cash; nothing is saved or shown.
  void UpdateCash(int _val);

  // Set by the workshop's session controller while the workshop runs: writes the player's pose
  // into playerData and says whether there is a workshop session; a save happens only then.
  std::function<bool()> updatePlayerPosition;

 private:
  void SaveWhileInWorkshop();
  void SavePlayerDataAfter(bool lastingChange);
};

}  // namespace game
