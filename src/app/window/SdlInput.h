#pragma once

#include <SDL.h>

namespace engine {
class Engine;
}

namespace app {

// Feeds one SDL event into the engine's input: the mouse acts as finger 0, touch fingers keep
// their own ids (offset past the mouse), keys map to the engine's key codes. Screen y is flipped
// to the engine's lower-left origin.
void FeedInput(engine::Engine& engine, const SDL_Event& ev, int drawableWidth, int drawableHeight,
               int windowWidth, int windowHeight);

}  // namespace app
