#pragma once

#include <string>

namespace engine {
class Engine;
}

namespace content {

struct GameConfig {
  std::string assetsDir;  // designer data; the build's assets folder by default
};

// Loads the designer data and registers the game's two scenes (0 main menu, 1 workshop), then
// requests scene 0. False, with every problem in `error`, when the data is broken.
bool RegisterGame(engine::Engine& engine, const GameConfig& config, std::string& error);

// Where the build found the designer data.
std::string DefaultAssetsDir();

}  // namespace content
