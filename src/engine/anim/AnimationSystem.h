#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Subsystem.h"

namespace engine {

class Animator;

// Advances every active, enabled animator at frame step 9 (after Update, before LateUpdate) by
// the frame's game time, in the order the animators were created. A paused game (time scale 0)
// holds every pose.
class AnimationSystem : public Subsystem {
 public:
  explicit AnimationSystem(Engine& engine) : Subsystem(engine) {}

  void Register(Animator* animator);
  void Unregister(Animator* animator);
  void Animate(float dt) override;

 private:
  std::vector<Ref<Animator>> animators_;
};

}  // namespace engine
