#include "app/window/WindowApp.h"

#include <SDL.h>

#include <cstdio>

#include "app/lib/HeadlessRunner.h"

namespace app {

int RunWindow(const CommandLine& cl) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tankworks: no window (%s); running headless\n", SDL_GetError());
    return RunHeadless(cl);
  }
  SDL_Quit();
  // The front end draws the game's render state; until it lands the window mode runs headless.
  return RunHeadless(cl);
}

}  // namespace app
