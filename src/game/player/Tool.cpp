/*
 * Makes a tool hoverable and lets a press take it in hand, on top of the carrying done by
 * ItemPickandPlace. A pickup sets the player's tool, then the carried item, then starts the move
 * to the camera, and announces itself last.
 */
#include "game/player/Tool.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerEvents.h"
#include "game/restoration/RestorationEvents.h"
#include "game/shell/GameController.h"
#include "platform/outline/Outline.h"

namespace game {

Tool* Tool::Carried() {
  GameController* game = GameController::instance.get();
  if (!game || !game->currentPicketItem) return nullptr;
  return game->currentPicketItem->GetComponent<Tool>();
}

void Tool::OnHoverItems() {
  engine().Get<RestorationEvents>().interactableHovered.Emit(gameObject().name());
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(true);
}

void Tool::OnInteract() {
  GameController* game = GameController::instance.get();
  if (!game) {
    engine().log().Error("Tool " + gameObject().name() + ": no game controller to carry it");
    return;
  }
  auto& events = engine().Get<PlayerEvents>();
  if (!game->currentPicketItem) {
    // Prefers the controller found in Start and falls back to the shared instance; with neither,
    // the tool is still picked up.
    PlayerController* holder = player ? player.get() : PlayerController::instance.get();
    if (holder) holder->PickTool(toolType);
    // Must precede SetObjectToCam, which finds the painting gun's spray through Carried().
    game->currentPicketItem = &gameObject();
    SetObjectToCam();
    events.toolPickedUp.Emit(toolType);
  } else {
    engine().Get<RestorationEvents>().messageToShow.Emit("item already picked");
  }

  // Also runs after a refused pickup, and then shows the buttons of the tool already in hand, not
  // of this one.
  if (const Tool* carried = Carried()) events.toolButtonsShown.Emit(carried->toolType);
}

void Tool::TurnOffOutline() {
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(false);
}

}  // namespace game
