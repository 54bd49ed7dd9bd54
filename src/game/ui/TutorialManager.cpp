/*
 * Walks the player through an ordered list of tutorial steps and keeps the progress in the
 * settings. Reports arrive from subscribed game events or direct calls; one that matches the
 * current step hides its objects, stores the next index and shows the next step. Passing the last
 * step marks the tutorial finished and brings up the instruction pop-up. The footprints to the
 * tools have a stored flag of their own, independent of the steps.
 */
#include "game/ui/TutorialManager.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "game/localization/LocalizedLabel.h"
#include "game/player/PlayerEvents.h"
#include "game/restoration/RestorationEvents.h"
#include "game/ui/UIController.h"

namespace game {

engine::Ref<TutorialManager> TutorialManager::instance;

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->SetActive(active);
}

}  // namespace

void TutorialManager::Awake() {
  // Leaving before the subscriptions keeps a duplicate from reporting steps a second time.
  if (instance && instance.get() != this) {
    engine().Destroy(&gameObject());
    return;
  }
  instance = this;
  // A part starting to come off its tank is the disassembly step.
  partTakenOff_ = engine().Get<RestorationEvents>().partTakenOff.Subscribe(
      [this](TankPart&) { OnCompleteTutorialTask(kStepDisassembly); });
  toolPickedUp_ = engine().Get<PlayerEvents>().toolPickedUp.Subscribe(
      [this](ToolType) { TurnOffFootSteps(); });
}

void TutorialManager::Start() {
  // A second sequencer runs once before its destruction takes effect; it must not act.
  if (instance.get() != this) return;
  SetActive(footStepsTools, false);
  if (engine().settings().GetInt("Tutorial", 0) == 0) StartTutorial();
}

void TutorialManager::StartTutorial() {
  const int stored = engine().settings().GetInt("completeIndex", 0);
  const int steps = static_cast<int>(tutorial.size());
  instructionCounter = stored;
  if (stored < 0 || stored >= steps) {
    // Left as stored: every later completion is refused with its own warning.
    engine().log().Warning("Stored tutorial step " + std::to_string(stored) +
                           " is not one of the " + std::to_string(steps) + " steps");
    return;
  }
  SetActive(tutorial[stored].tutorialObjects, true);
}

void TutorialManager::OnCompleteTutorialTask(int _index) {
  // The player may act in another order: with step 2 current, a part taken off (step 4) changes
  // nothing and is not remembered for later.
  if (_index != instructionCounter) return;
  const int steps = static_cast<int>(tutorial.size());
  if (instructionCounter < 0 || instructionCounter >= steps) {
    engine().log().Warning("Tutorial step " + std::to_string(instructionCounter) +
                           " is not one of the " + std::to_string(steps) + " steps");
    return;
  }
  SetActive(tutorial[instructionCounter].tutorialObjects, false);
  ++instructionCounter;
  // The stored value names the step to come, so a restart resumes there: finishing step 1 stores
  // 2.
  engine().settings().SetInt("completeIndex", instructionCounter);
  if (instructionCounter == steps) {
    OnFinishTutorial();
    return;
  }
  const TutorialTasks& next = tutorial[instructionCounter];
  SetActive(next.tutorialObjects, true);
  if (!next.tutorialObjects) return;
  // The panel text changes here just for a step whose objects carry an Animator.
  if (auto* animator = next.tutorialObjects->GetComponent<engine::Animator>()) {
    animator->setEnabled(true);
    UIController* ui = UIController::instance.get();
    if (ui) localized_label::Show(ui->tutorialPanelText.get(), next.taskText);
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

void TutorialManager::FootStepsEnable() {
  if (engine().settings().GetInt("toolFootStep", 0) == 0) SetActive(footStepsTools, true);
}

void TutorialManager::TurnOffFootSteps() {
  // Later pickups leave here, so the setting is not written again.
  if (engine().settings().GetInt("toolFootStep", 0) == 1) return;
  engine().settings().SetInt("toolFootStep", 1);
  SetActive(footStepsTools, false);
}

}  // namespace game
