/*
 * Hands the zone's tool type to the first entering object that has a PlayerController, then
 * destroys the zone's object; colliders without a controller leave the zone armed.
 */
#include "game/player/ToolPickup.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/player/PlayerController.h"

namespace game {

void ToolPickup::OnTriggerEnter(engine::Collider& other) {
  if (handed) return;
  const std::string line = "Picked up:------------------------ " + ToString(toolType);
  auto* controller = other.gameObject().GetComponent<PlayerController>();
  engine().log().Info(line);
  if (!controller) return;
  controller->PickTool(toolType);
  engine().log().Info(line);
  handed = true;
  engine().Destroy(&gameObject());
}

}  // namespace game
