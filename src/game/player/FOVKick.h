#pragma once

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/player/KeyframeCurve.h"

namespace engine {
class Camera;
struct Time;
}  // namespace engine

namespace game {

// Widens the camera's field of view by FOVIncrease degrees when the player starts running, and
// narrows it back when walking again, along a designer curve.
class FOVKick {
 public:
  engine::Ref<engine::Camera> Camera;
  float originalFov = 0;
  float FOVIncrease = 3.0f;
  float TimeToIncrease = 1.0f;
  float TimeToDecrease = 1.0f;
  KeyframeCurve IncreaseCurve = KeyframeCurve::EaseInOut(0, 0, 1, 1);

  void Setup(engine::Camera& camera);
  // Both resume from the current field of view, so one may interrupt the other.
  engine::Routine FOVKickUp(const engine::Time& time);
  engine::Routine FOVKickDown(const engine::Time& time);

 private:
  float Progress() const;
};

}  // namespace game
