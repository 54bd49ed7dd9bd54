/*
 * Turns hover and interact calls into events carrying the request to other systems, and switches
 * the object's outline, if it has one.
 */
#include "game/player/Computer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/player/PlayerEvents.h"
#include "game/restoration/RestorationEvents.h"
#include "platform/outline/Outline.h"

namespace game {

void Computer::OnHoverItems() {
  engine().Get<RestorationEvents>().interactableHovered.Emit(gameObject().name());
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(true);
}

void Computer::OnInteract() {
  engine().log().Info(gameObject().name() + " Interacted");
  // A zero result is taken as nobody having handled the event, so the press leaves a warning in
  // the log.
  if (engine().Get<PlayerEvents>().computerOpened.Emit() == 0) {
    engine().log().Warning("Computer: no UI controller; the computer panel cannot open");
  }
}

void Computer::TurnOffOutline() {
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(false);
}

}  // namespace game
