/*
 * Turns the spray each frame from its own position towards a point on the camera's view line. The
 * distance to that point comes from the latest hover pass of PlayerInteraction, with a fixed
 * fallback, and is then kept beyond the nozzle.
 */
#include "game/player/SprayAim.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/player/PlayerInteraction.h"
#include "game/shell/GameController.h"

namespace game {

void SprayAim::LateUpdate() {
  engine::Transform& t = transform();
  GameController* game = GameController::instance.get();
  engine::GameObject* camera = game ? game->MainCamera.get() : nullptr;
  if (!camera || !t.IsChildOf(camera->transform())) {
    t.setLocalRotation(engine::Quaternion::identity());
    return;
  }
  const engine::Transform& eye = camera->transform();
  const engine::Vector3 forward = eye.forward().normalized();
  float distance = kOpenAimDistance;
  if (PlayerInteraction* view = PlayerInteraction::instance.get(); view && view->viewHitDistance)
    distance = *view->viewHitDistance;
  const float nozzleAhead = engine::Vector3::Dot(t.position() - eye.position(), forward);
  // Both distances are measured along the view direction from the eye. With the nozzle 0.5 ahead
  // and a wall hit at 0.3, the aim point moves out to 0.7.
  distance = std::max(distance, nozzleAhead + kMinAimAhead);
  const engine::Vector3 target = eye.position() + forward * distance;
  t.setRotation(engine::Quaternion::LookRotation(target - t.position(), eye.up()));
}

}  // namespace game
