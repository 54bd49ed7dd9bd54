#pragma once

#include "engine/core/Behaviour.h"

namespace game {

// The tutorial's floor zone (a trigger collider on the same object): the player walking in
// completes tutorial step 0. Other colliders are ignored.
class TutorialTriggerDetecter : public engine::Behaviour {
 public:
  static constexpr int kStep = 0;

  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
