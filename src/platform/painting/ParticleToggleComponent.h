#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "platform/painting/ParticleToggle.h"

namespace engine {
class ParticleSystem;
}

namespace platform::painting {

// The scene form of ParticleToggle: a component whose target is a particle system of the scene
// (a tool's spray). Driven every frame from a held button; asking for the state the spray is
// already in changes nothing.
class ParticleToggleComponent : public engine::Behaviour {
 public:
  ParticleToggleComponent();
  ~ParticleToggleComponent() override;

  engine::Ref<engine::ParticleSystem> targetParticleSystem;

  // Plays the target when `on` and it is stopped, stops it when not `on` and it plays. Without a
  // target, logs once and does nothing.
  void Set(bool on);

 private:
  class Target;
  std::unique_ptr<Target> target_;
  std::unique_ptr<ParticleToggle> toggle_;
};

}  // namespace platform::painting
