#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"

namespace engine {

void AnimationSystem::Register(Animator* animator) {
  animators_.emplace_back(animator);
}

void AnimationSystem::Unregister(Animator* animator) {
  std::erase_if(animators_,
                [animator](const Ref<Animator>& a) { return !a || a.get() == animator; });
}

void AnimationSystem::Animate(float dt) {
  // A copy: posing can activate objects whose animators then join the list.
  std::vector<Ref<Animator>> batch = animators_;
  for (Ref<Animator>& a : batch)
    if (a && a->isActiveAndEnabled() && !a->gameObject().destroyRequested()) a->Advance(dt);
}

}  // namespace engine
