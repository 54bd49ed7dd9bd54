#include "game/shell/GameController.h"

#include "engine/core/Engine.h"
#include "game/persistence/PlayerDataManager.h"

engine::Ref<GameController> GameController::instance;

void GameController::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void GameController::UpdatePlayerPosition() {
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!data || !player) return;
  data->playerData.playerPosition = player->transform().position();
  data->playerData.playerRotation = player->transform().rotation();
}
