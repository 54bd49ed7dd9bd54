/*
 * Holds the registered particle systems and advances them each physics step, moving them first and
 * delivering hits afterwards. Systems enter and leave the list through their own OnAttach and
 * OnDetach.
 */
#include "engine/fx/ParticleWorld.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

ParticleWorld::ParticleWorld(Engine& engine)
    : Subsystem(engine), physics_(engine.Get<PhysicsWorld>()) {}

int ParticleWorld::liveParticleCount() const {
  int n = 0;
  for (const ParticleSystem* s : systems_) n += s->particleCount();
  return n;
}

void ParticleWorld::Register(ParticleSystem* system) {
  systems_.push_back(system);
}

void ParticleWorld::Unregister(ParticleSystem* system) {
  std::erase(systems_, system);
}

void ParticleWorld::FixedStep(float dt) {
  // Handlers may create or destroy systems and so change systems_; this list stays fixed, and its
  // references are tested before use.
  std::vector<Ref<ParticleSystem>> running;
  for (ParticleSystem* s : systems_)
    if (s->awoken() && s->isActiveAndEnabled() && !s->gameObject().destroyRequested())
      running.emplace_back(s);
  for (auto& s : running)
    if (s) s->Simulate(dt);
  // Hits go out only after every system has moved, so a handler sees a consistent step.
  for (auto& s : running)
    if (s) s->DeliverCollisions();
}

}  // namespace engine
