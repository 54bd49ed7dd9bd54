#include "game/ui/TutorialManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/ui/UIController.h"

engine::Ref<TutorialManager> TutorialManager::instance;

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

void TutorialManager::Awake() {
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
}

void TutorialManager::OnCompleteTutorialTask(int _index) {
  if (_index != instructionCounter) return;
  const int steps = static_cast<int>(tutorial.size());
  if (instructionCounter < 0 || instructionCounter >= steps) {
    engine().log().Warning("Tutorial step " + std::to_string(instructionCounter) +
                           " is not one of the " + std::to_string(steps) + " steps");
    return;
  }
  SetActive(tutorial[instructionCounter].tutorialObjects, false);
  ++instructionCounter;
  engine().settings().SetInt("completeIndex", instructionCounter);
  if (instructionCounter == steps) {
    OnFinishTutorial();
    return;
  }
  const TutorialTasks& next = tutorial[instructionCounter];
  SetActive(next.tutorialObjects, true);
  if (!next.tutorialObjects) return;
  if (auto* animator = next.tutorialObjects->GetComponent<engine::Animator>()) {
    animator->setEnabled(true);
    UIController* ui = UIController::instance.get();
    if (ui && ui->tutorialPanelText) ui->tutorialPanelText->text = next.taskText;
  }
}

void TutorialManager::OnFinishTutorial() {
  engine().settings().SetInt("Tutorial", 1);
  InstructionPopActive();
}

void TutorialManager::InstructionPopActive() {
  UIController* ui = UIController::instance.get();
  if (!ui) return;
  SetActive(ui->InstrutionPopup, engine().settings().GetInt("Tutorial", 0) != 0);
}

void TutorialManager::TurnOffFootSteps() {
  if (engine().settings().GetInt("toolFootStep", 0) == 1) return;
  engine().settings().SetInt("toolFootStep", 1);
  SetActive(footStepsTools, false);
}
