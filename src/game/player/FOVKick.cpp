/*
 * Runs the field-of-view kick as per-frame coroutines that derive their starting time from the
 * camera's present view, relative to the value Setup saved.
 */
#include "game/player/FOVKick.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"

namespace game {

void FOVKick::Setup(engine::Camera& camera) {
  Camera = &camera;
  originalFov = camera.fieldOfView;
}

float FOVKick::Progress() const {
  if (!Camera || FOVIncrease == 0) return 0;
  return std::fabs((Camera->fieldOfView - originalFov) / FOVIncrease);
}

engine::Routine FOVKick::FOVKickUp(const engine::Time& time) {
  // With a base of 60, an increase of 3 and a view of 61.5, progress is 0.5, so half the time
  // remains.
  float t = Progress() * TimeToIncrease;
  while (t < TimeToIncrease && Camera) {
    Camera->fieldOfView = originalFov + IncreaseCurve.Evaluate(t / TimeToIncrease) * FOVIncrease;
    t += time.deltaTime;
    co_await engine::NextFrame{};
  }
}

engine::Routine FOVKick::FOVKickDown(const engine::Time& time) {
  float t = Progress() * TimeToDecrease;
  while (t > 0 && Camera) {
    Camera->fieldOfView = originalFov + IncreaseCurve.Evaluate(t / TimeToDecrease) * FOVIncrease;
    t -= time.deltaTime;
    co_await engine::NextFrame{};
  }
  // The loop ends without drawing time zero, so the exact base is restored here.
  if (Camera) Camera->fieldOfView = originalFov;
}

}  // namespace game
