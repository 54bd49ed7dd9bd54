#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/ui/TutorialTasks.h"

// The workshop's tutorial sequencer: a fixed sequence of steps, each completed by one player
// action reported with the step's index; steps complete only in order and progress survives
// restarts.
class TutorialManager : public engine::Behaviour {
 public:
  // The live sequencer of the workshop scene; a later copy destroys its own object.
  static engine::Ref<TutorialManager> instance;

  // Index of the current step.
  int instructionCounter = 0;
  // Footprints on the floor leading to the tools.
  engine::Ref<engine::GameObject> footStepsTools;
  std::vector<TutorialTasks> tutorial;

  void Awake() override;

  // Completes the current step when `_index` is its index; any other index is ignored.
  void OnCompleteTutorialTask(int _index);
  void OnFinishTutorial();
  // Shows the instruction pop-up once the tutorial is finished.
  void InstructionPopActive();
  // The first tool pickup ever dismisses the footprints for good.
  void TurnOffFootSteps();
};
