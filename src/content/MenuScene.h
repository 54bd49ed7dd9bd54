#pragma once

#include "content/DesignerData.h"

namespace engine {
class Engine;
}

namespace content {

// Scene 0: the application-wide components (game manager with the settings panel and loading
// screen, sound, player data, localization, ads with consent and both back ends, attribution),
// which survive scene loads and remove their later copies themselves, and the main menu with
// the tank of the order in progress (or the first order's) on show.
void BuildMenuScene(engine::Engine& engine, const TanksData& data);

}  // namespace content
