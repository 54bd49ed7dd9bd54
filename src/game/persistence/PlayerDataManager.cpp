#include "game/persistence/PlayerDataManager.h"

#include "engine/core/Engine.h"
#include "game/persistence/SerializationManager.h"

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
  if (auto saved = SerializationManager::Load<PlayerData>(engine(), "Player")) {
    playerData = *saved;
  } else {
    playerData = PlayerData{};
  }
}
