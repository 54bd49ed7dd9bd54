#pragma once

#include "app/lib/CommandLine.h"

namespace app {

// Runs the game without a window: plain frames, the autoplay bot or a scenario script.
// Returns the process exit code.
int RunHeadless(const CommandLine& cl);

}  // namespace app
