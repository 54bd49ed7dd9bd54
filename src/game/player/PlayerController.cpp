/*
 * On start, publishes itself as the shared instance and as the toolHolder of RestorationEvents,
 * then resets the tool through the setter that also logs each change.
 */
#include "game/player/PlayerController.h"

#include "engine/core/Engine.h"
#include "game/restoration/RestorationEvents.h"

namespace game {

engine::Ref<PlayerController> PlayerController::instance;

void PlayerController::Start() {
  instance = this;
  engine().Get<RestorationEvents>().toolHolder = this;
  SetCurrentTool(ToolType::None);
}

void PlayerController::SetCurrentTool(ToolType tool) {
  currentTool = tool;
  engine().log().Info("Player tool updated to: " + ToString(tool));
}

}  // namespace game
