#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/restoration/Event.h"
#include "game/ui/TutorialTasks.h"

namespace game {

// The workshop's tutorial sequencer: a fixed sequence of steps, each completed by one player
// action reported with the step's index; steps complete only in order and progress survives
// restarts ("completeIndex"). Once the last step is done ("Tutorial" = 1) it never runs again.
// Also owns the footprints to the tools, shown with one order and dismissed for good by the
// first tool pickup ("toolFootStep" = 1).
//
// Steps reported: 0 the tutorial zone entered, 1 a mail accepted, 2 the computer panel closed,
// 3 the disassembly mode pressed, 4 a part disassembled, 5 the tank-parts button pressed.
class TutorialManager : public engine::Behaviour {
 public:
  // The step a part coming off its tank completes.
  static constexpr int kStepDisassembly = 4;

  // The live sequencer of the workshop scene; a later copy destroys its own object.
  static engine::Ref<TutorialManager> instance;

  // Index of the current step; the stored step once the tutorial has started.
  int instructionCounter = 0;
  // Footprints on the floor leading to the tools.
  engine::Ref<engine::GameObject> footStepsTools;
  // The steps, in order; each step's objects inactive until its step comes.
  std::vector<TutorialTasks> tutorial;

  void Awake() override;
  // Hides the footprints, then resumes an unfinished tutorial at its stored step.
  void Start() override;

  // Shows the stored step's objects (its panel text is the scene's to show).
  void StartTutorial();
  // Completes the current step when `_index` is its index; any other index is ignored.
  void OnCompleteTutorialTask(int _index);
  void OnFinishTutorial();
  // Shows the instruction pop-up exactly when the tutorial is finished.
  void InstructionPopActive();
  // Shows the footprints unless they were dismissed for good.
  void FootStepsEnable();
  // The first tool pickup ever dismisses the footprints for good.
  void TurnOffFootSteps();
 private:
  Subscription partTakenOff_;
  Subscription toolPickedUp_;
};

}  // namespace game
