#pragma once

#include <vector>

#include "engine/core/Subsystem.h"

namespace engine {

class ParticleSystem;
class PhysicsWorld;

// Steps every particle system once per physics step, right after the physics world's step (it
// creates the physics world first, so it always comes after it), then delivers the step's
// particle hits, system by system in creation order. The renderer reads the systems from here.
class ParticleWorld : public Subsystem {
 public:
  explicit ParticleWorld(Engine& engine);

  PhysicsWorld& physics() { return physics_; }
  // Every registered system, active or not, in creation order.
  const std::vector<ParticleSystem*>& systems() const { return systems_; }
  int liveParticleCount() const;

  void FixedStep(float dt) override;

 private:
  friend class ParticleSystem;
  void Register(ParticleSystem* system);
  void Unregister(ParticleSystem* system);

  PhysicsWorld& physics_;
  std::vector<ParticleSystem*> systems_;
};

}  // namespace engine
