#pragma once

#include "content/DesignerData.h"

namespace engine {
class Engine;
}

namespace content {

// Scene 1: the workshop's 3D (room, tanks, tools, player) with the per-scene managers (session
// controller, tank manager, tutorial, view ray, sound player) and the heads-up display with its
// panels, wired to the UI controller's handlers.
void BuildWorkshopScene(engine::Engine& engine, const TanksData& data);

}  // namespace content
