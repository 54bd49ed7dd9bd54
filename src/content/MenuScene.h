#pragma once

namespace engine {
class Engine;
}

namespace content {

// Scene 0: the application-wide components (game manager with the settings panel and loading
// screen, sound, player data, localization, ads with consent and both back ends, attribution),
// which survive scene loads and remove their later copies themselves, and the main menu.
void BuildMenuScene(engine::Engine& engine);

}  // namespace content
