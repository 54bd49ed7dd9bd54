#pragma once

#include "engine/math/Vector3.h"
#include "game/player/KeyframeCurve.h"

namespace engine {
class Transform;
}

namespace game {

// The camera's head bob while walking: a designer curve played along the walking distance, on
// the sideways axis and (faster, by VerticaltoHorizontalRatio) on the vertical axis, around the
// camera's position at set-up.
class CurveControlledBob {
 public:
  float HorizontalBobRange = 0.1f;
  float VerticalBobRange = 0.1f;
  // One cycle over times 0..2: up, down through the rest height, and back.
  KeyframeCurve Bobcurve = KeyframeCurve::Smooth(
      {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}, {1.5f, -1.0f}, {2.0f, 0.0f}});
  float VerticaltoHorizontalRatio = 2.0f;

  // `bobBaseInterval`: walking distance of one curve unit (the footstep interval).
  void Setup(const engine::Transform& camera, float bobBaseInterval);
  // The camera's local position for this step at `speed`, advancing the cycle by speed × dt.
  engine::Vector3 DoHeadBob(float speed, float dt);

 private:
  float m_CyclePositionX = 0;
  float m_CyclePositionY = 0;
  float m_BobBaseInterval = 1;
  engine::Vector3 m_OriginalCameraPosition;
  float m_Time = 0;
};

}  // namespace game
