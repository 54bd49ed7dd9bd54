#pragma once

#include "engine/core/Behaviour.h"
#include "game/restoration/ToolType.h"

namespace game {

// Whoever holds the player's current tool or mode, as the tasks of a part see it. The player's
// controller is the one in the game; the model only asks it which tool is in hand.
class ToolHolder : public engine::Behaviour {
 public:
  virtual ToolType CurrentTool() const = 0;
};

// A tool whose spray works on part surfaces. Its spray (the particle system) is a child of its
// object, so a spray hit finds the tool that made it among the spray's ancestors.
class SprayingTool {
 public:
  virtual ToolType SprayToolType() const = 0;

 protected:
  ~SprayingTool() = default;
};

}  // namespace game
