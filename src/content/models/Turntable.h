#pragma once

#include "engine/core/Behaviour.h"

namespace content::models {

// Turns its object about the vertical axis at a steady rate: a model on show.
class Turntable : public engine::Behaviour {
 public:
  float degreesPerSecond = 12.0f;
  void Update() override;
};

}  // namespace content::models
