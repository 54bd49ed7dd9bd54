#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "app/lib/CommandLine.h"

namespace app {

// The bot: plays from a fresh data folder (or the one given) through the tutorial and the first
// order to its delivery, then `--orders` - 1 further orders on the same save, going home to the
// menu or restarting the game between some, using only the scenario runner's player actions.
// After each order it prints a line with the reward paid and what the engine holds (objects,
// timed calls, routines, peak memory), and at the end a summary. Returns 0 when every order was
// delivered and paid exactly its reward and the engine came back to the same census each time,
// 1 otherwise.
// `progress`, when given, hears where the bot is after each of its actions and frames of waiting.
struct AutoplayProgress {
  int order = 0;  // 1-based; 0 before the first order is accepted
  int orders = 0;
  std::string tank;  // the tank in the workshop ("" when none)
  int tasksDone = 0, tasksTotal = 0;
  double gameTime = 0;  // over every start of the game in this run
};
using AutoplayProgressFn = std::function<void(const AutoplayProgress&)>;

int RunAutoplay(const CommandLine& cl, std::ostream& out, const AutoplayProgressFn& progress = {});

}  // namespace app
