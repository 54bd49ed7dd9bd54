#pragma once

#include "engine/core/Behaviour.h"

// On a part's mesh (its first child): when a spray's particles hit the mesh, wakes the mesh's
// surface-painting components and tells the part, whose watchers measure the work.
class ParticleCollision : public engine::Behaviour {
 public:
  void OnParticleCollision(engine::GameObject& other) override;

  // Enables the paintable, the paintable texture and the coverage counter of this object, each
  // if present, so the scene can keep them off until the part is first sprayed.
  void EnablePaintingComponents();
};
