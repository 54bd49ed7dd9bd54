#include "game/player/Tool.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "game/player/PlayerController.h"
#include "game/shell/GameController.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"

namespace game {

namespace {

// Indices of the press-and-hold buttons in UIController::actionButtons.
constexpr std::size_t kPaintButton = 0;
constexpr std::size_t kRustButton = 1;

void SetButtonActive(UIController& ui, std::size_t index, bool active) {
  if (index < ui.actionButtons.size() && ui.actionButtons[index])
    ui.actionButtons[index]->gameObject().SetActive(active);
}

}  // namespace

void Tool::OnHoverItems() {
  if (auto* ui = UIController::instance.get()) {
    ui->DisplayHoverObjectName(gameObject().name(), true);
    ui->OnChangeInteraction(0, true);
  }
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(true);
}

void Tool::OnInteract() {
  GameController* game = GameController::instance.get();
  if (!game) {
    engine().log().Error("Tool " + gameObject().name() + ": no game controller to carry it");
    return;
  }
  UIController* ui = UIController::instance.get();
  if (!game->currentPicketItem) {
    PlayerController* holder = player ? player.get() : PlayerController::instance.get();
    if (holder) holder->PickTool(toolType);
    game->currentPicketItem = &gameObject();
    SetObjectToCam();
    if (auto* tutorial = TutorialManager::instance.get()) tutorial->TurnOffFootSteps();
  } else if (ui) {
    ui->DisplayInstructions("item already picked");
  }

  if (!ui || !game->currentPicketItem) return;
  const Tool* carried = game->currentPicketItem->GetComponent<Tool>();
  if (!carried) return;
  if (carried->toolType == ToolType::PaintingGun) {
    SetButtonActive(*ui, kPaintButton, true);
    SetButtonActive(*ui, kRustButton, false);
  } else if (carried->toolType == ToolType::SandingTool) {
    SetButtonActive(*ui, kRustButton, true);
    SetButtonActive(*ui, kPaintButton, false);
  }
}

void Tool::TurnOffOutline() {
  if (auto* outline = GetComponent<platform::outline::Outline>()) outline->setEnabled(false);
}

}  // namespace game
