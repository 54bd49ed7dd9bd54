#pragma once

#include "content/DesignerData.h"

namespace engine {
class Engine;
}

namespace content {

// Scene 1: the workshop's 3D (room, tanks, tools, player) with the per-scene managers (session
// controller, tank manager, tutorial, view ray, sound player) and the heads-up display with its
// panels, wired to the UI controller's handlers. The first hint names the desktop's keys and
// mouse when `desktopControls` is set, the touch controls otherwise, and switches to the touch
// controls once a finger touches the screen (to the desktop's again on one of its keys).
void BuildWorkshopScene(engine::Engine& engine, const TanksData& data,
                        bool desktopControls = false);

// The first hint's line about the controls (a key of the language table).
inline constexpr const char* kDesktopControlsHint =
    "W A S D or the arrow keys walk, the mouse with its right button held looks around, the left "
    "button or Space sprays, E interacts, J jumps, Esc pauses.";
inline constexpr const char* kTouchControlsHint =
    "The joystick on the left walks, a drag on the right looks around, holding Remove Rust or "
    "Paint sprays, the round button interacts, Jump jumps, II pauses.";

}  // namespace content
