#pragma once

#include "engine/core/Behaviour.h"
#include "game/restoration/ToolType.h"

namespace game {

// A trigger zone that hands its tool type to the player who walks into it, once: the zone
// removes itself afterwards. It gives nothing to carry.
class ToolPickup : public engine::Behaviour {
 public:
  ToolType toolType = ToolType::None;

  void OnTriggerEnter(engine::Collider& other) override;

 private:
  // Set once the tool was handed; the zone is gone at the end of the frame.
  bool handed = false;
};

}  // namespace game
