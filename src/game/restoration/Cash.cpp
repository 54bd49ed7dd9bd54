/*
 * Changes the stored cash first and then announces it, so listeners get the balance after the
 * change; without a PlayerDataManager nothing is emitted.
 */
#include "game/restoration/Cash.h"

#include <string>

#include "engine/core/Engine.h"
#include "game/persistence/PlayerDataManager.h"

namespace game {

bool ChangeCash(engine::Engine& engine, std::int32_t delta, CashReason reason) {
  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (!data) return false;
  data->UpdateCash(delta);
  engine.Get<RestorationEvents>().cashChanged.Emit(delta, data->playerData.playerCash, reason);
  return true;
}

}  // namespace game
