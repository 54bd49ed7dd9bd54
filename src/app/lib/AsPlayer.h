#pragma once

#include <ostream>

#include "app/lib/CommandLine.h"

namespace app {

class AsPlayerDevice;

// The as-player bot: plays orders to delivery only through a person's inputs (the keyboard's
// movement keys, the mouse held to look, its buttons and E), turning at most 180 degrees a
// second, with at most two controls held at once (walking or spraying, and looking), deciding
// from what the screen shows (what lies under each spot of the view, the hovered name, the
// progress figure, the HUD's texts and buttons). It never places the player and never aims at
// an object's coordinates. Prints a line per order and the summary line of --autoplay; returns
// 0 when every order was delivered and paid.
int PlayAsPlayer(AsPlayerDevice& device, int orders, std::ostream& out);

// Headless: a fresh game (in a fresh data folder unless one is given), played by the bot.
int RunAsPlayer(const CommandLine& cl, std::ostream& out);

}  // namespace app
