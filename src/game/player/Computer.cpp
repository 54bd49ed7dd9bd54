#include "game/player/Computer.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"

namespace game {

void Computer::OnHoverItems() {
  if (UIController* ui = UIController::instance.get()) {
    ui->DisplayHoverObjectName(gameObject().name(), true);
    ui->OnChangeInteraction(0, true);
  }
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(true);
}

void Computer::OnInteract() {
  engine().log().Info(gameObject().name() + " Interacted");
  if (UIController* ui = UIController::instance.get()) {
    ui->OnPressPC();
  } else {
    engine().log().Warning("Computer: no UI controller; the computer panel cannot open");
  }
}

void Computer::TurnOffOutline() {
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(false);
}

}  // namespace game
