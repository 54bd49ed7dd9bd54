#pragma once

#include <memory>

#include "content/DesignerData.h"

namespace engine {
class Engine;
class Material;
}  // namespace engine

namespace game {
class Tank;
}

namespace content {

using game::Tank;

// Builds a tank of the designer data as scene objects: the tank object with its Tank component
// and, for every part, the part object (TankPart, animator that takes it off and puts it back,
// outline highlight) whose first child is the visible mesh (looks in slot 0, surface overlay in
// slot 1, the collider the view ray hits). Runs inside the scene builder's defer-awake scope.
Tank* BuildTank(engine::Engine& engine, const TankData& data);

}  // namespace content
