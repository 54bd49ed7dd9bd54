#pragma once

#include "app/lib/CommandLine.h"

namespace app {

// Opens the desktop window and runs the game in it. Returns the process exit code.
int RunWindow(const CommandLine& cl);

}  // namespace app
