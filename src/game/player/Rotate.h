#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"

namespace game {

// Spins a prop steadily about its vertical axis, by default at 100 degrees per second of game
// time; the other two angles stay as they were when it first ran.
class Rotate : public engine::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 100.0f;

  // Euler angles (degrees) applied each frame.
  engine::Vector3 angle;
  // Designer data: a model on show turns slower than a spinning fitting.
  float degreesPerSecond = kDegreesPerSecond;

  void Start() override;
  void Update() override;
};

}  // namespace game
