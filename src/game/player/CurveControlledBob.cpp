/*
 * Samples one curve at two separately advancing positions to offset the camera from its rest
 * place; Setup must run before DoHeadBob.
 */
#include "game/player/CurveControlledBob.h"

#include <cmath>

#include "engine/core/Transform.h"

namespace game {

void CurveControlledBob::Setup(const engine::Transform& camera, float bobBaseInterval) {
  m_BobBaseInterval = bobBaseInterval > 0 ? bobBaseInterval : 1.0f;
  m_OriginalCameraPosition = camera.localPosition();
  m_Time = Bobcurve.duration();
  m_CyclePositionX = 0;
  m_CyclePositionY = 0;
}

engine::Vector3 CurveControlledBob::DoHeadBob(float speed, float dt) {
  float x = m_OriginalCameraPosition.x + Bobcurve.Evaluate(m_CyclePositionX) * HorizontalBobRange;
  float y = m_OriginalCameraPosition.y + Bobcurve.Evaluate(m_CyclePositionY) * VerticalBobRange;

  // At speed 5, dt 0.02 and interval 5, x advances 0.02 and y, at ratio 2, 0.04.
  float advance = speed * dt / m_BobBaseInterval;
  m_CyclePositionX += advance;
  m_CyclePositionY += advance * VerticaltoHorizontalRatio;
  // Wrapping by a zero duration would give NaN.
  if (m_Time > 0) {
    m_CyclePositionX = std::fmod(m_CyclePositionX, m_Time);
    m_CyclePositionY = std::fmod(m_CyclePositionY, m_Time);
  }
  return {x, y, m_OriginalCameraPosition.z};
}

}  // namespace game
