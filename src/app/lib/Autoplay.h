#pragma once

#include <ostream>

#include "app/lib/CommandLine.h"

namespace app {

// The bot: plays from a fresh data folder through the tutorial and the first order to its
// delivery, using only the scenario runner's player actions, then prints a summary. Returns 0
// when the order was delivered and paid, 1 otherwise.
int RunAutoplay(const CommandLine& cl, std::ostream& out);

}  // namespace app
