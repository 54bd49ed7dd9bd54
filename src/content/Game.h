#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace content {

struct GameConfig {
  std::string assetsDir;  // designer data; the build's assets folder by default
  // The front end plays a desktop's keys and mouse through the touch controls (the window on a
  // desktop): the HUD's first hint names those; otherwise it names the touch controls.
  bool desktopControls = false;
};

// Loads the designer data and registers the game's two scenes (0 main menu, 1 workshop), then
// requests scene 0. False, with every problem in `error`, when the data is broken.
bool RegisterGame(engine::Engine& engine, const GameConfig& config, std::string& error);

// Where the build found the designer data.
std::string DefaultAssetsDir();

}  // namespace content
