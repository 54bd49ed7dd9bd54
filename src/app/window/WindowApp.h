#pragma once

#include <functional>

#include "app/lib/CommandLine.h"

namespace engine {
class Engine;
}

namespace app {

// Opens the desktop window and runs the game in it. Returns the process exit code. `started`
// (optional) hears of the engine once the game runs in the window. In the browser the page owns
// the loop: the call returns 0 once the game runs, and the page runs it from then on.
int RunWindow(const CommandLine& cl, const std::function<void(engine::Engine&)>& started = {});

}  // namespace app
