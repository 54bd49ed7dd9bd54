#include "game/persistence/PlayerDataManager.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/core/Engine.h"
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
  SerializationManager::Save(engine(), playerData, kFileName);
}

}  // namespace game
