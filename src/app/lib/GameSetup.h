#pragma once

#include <string>

#include "app/lib/CommandLine.h"

namespace engine {
class Engine;
}

namespace app {

// Registers the game's scenes on an engine and requests scene 0. False, with the reason, when
// the designer data is broken: the game never starts on half a workshop.
bool SetUpGame(engine::Engine& engine, const CommandLine& cl, std::string& error);

}  // namespace app
