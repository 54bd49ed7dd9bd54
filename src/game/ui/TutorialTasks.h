#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"

namespace game {

// One step of the tutorial.
struct TutorialTasks {
  // What the step shows; active only while the step is current.
  engine::Ref<engine::GameObject> tutorialObjects;
  // The step's text for the tutorial panel.
  std::string taskText;
};

}  // namespace game
