#include "game/persistence/PlayerDataManager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/StoredSettings.h"
#include "game/persistence/SerializationManager.h"

namespace game {

engine::Ref<PlayerDataManager> PlayerDataManager::instance;

void PlayerDataManager::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  LoadPlayerData();
  engine().DontDestroyOnLoad(&gameObject());
}

void PlayerDataManager::LoadPlayerData() {
  if (auto saved = SerializationManager::Load<PlayerData>(engine(), kFileName)) {
    playerData = *saved;
  } else {
    playerData = PlayerData{};
  }
  engine::StoredSettings& settings = engine().settings();
  if (!settings.HasKey(kCashOnFileKey)) return;
  const int committed = settings.GetInt(kCashOnFileKey, playerData.playerCash);
  if (committed == playerData.playerCash) return;
  // The process ended between the commit of a cash change and the record's own write.
  engine().log().Warning("The player record holds cash " + std::to_string(playerData.playerCash) +
                         ", the last committed save " + std::to_string(committed) +
                         "; the committed cash is restored");
  playerData.playerCash = committed;
  SerializationManager::Save(engine(), playerData, kFileName);
}

void PlayerDataManager::StageCashOnFile() {
  // The commit's two log lines bracket the settings flush: a log read after a crash tells the
  // cash on file was the one committed last or the one being committed.
  engine().log().Info("Committing cash " + std::to_string(playerData.playerCash));
  engine().settings().SetInt(kCashOnFileKey, playerData.playerCash);
}

void PlayerDataManager::SavePlayerData() {
  SavePlayerDataAfter(true);
}

void PlayerDataManager::SavePlayerDataAfter(bool lastingChange) {
  // A copy that is destroying itself holds a fresh record, never the player's.
  if (instance.get() != this) return;
  if (updatePlayerPosition) updatePlayerPosition();
  // Until the first lasting change the settings are left as an earlier build wrote them; from
  // then on every save keeps the commit up to date, or the next start would take a stale one.
  if (lastingChange || engine().settings().HasKey(kCashOnFileKey)) {
    StageCashOnFile();
    if (engine().settings().Save())
      engine().log().Info("Cash " + std::to_string(playerData.playerCash) + " committed");
  }
  SerializationManager::Save(engine(), playerData, kFileName);
}

void PlayerDataManager::UpdateCash(int _val) {
  // The balance may go negative, but it must not wrap around: a wrapped sum turns a fortune
  // into a debt (or the reverse).
  std::int64_t sum = std::int64_t{playerData.playerCash} + _val;
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (sum < kMin || sum > kMax) {
    engine().log().Warning("Cash change of " + std::to_string(_val) + " on " +
                           std::to_string(playerData.playerCash) +
                           " is out of range; the balance stops at the limit");
    sum = sum < kMin ? kMin : kMax;
  }
  playerData.playerCash = static_cast<std::int32_t>(sum);
}

void PlayerDataManager::OnApplicationPause(bool paused) {
  if (paused) SaveWhileInWorkshop();
}

void PlayerDataManager::OnApplicationQuit() {
  SaveWhileInWorkshop();
}

void PlayerDataManager::SaveWhileInWorkshop() {
  // A copy that is destroying itself holds a fresh record, never the player's.
  if (instance.get() != this) return;
  if (!updatePlayerPosition || !updatePlayerPosition()) return;
  SavePlayerDataAfter(false);
}

}  // namespace game
