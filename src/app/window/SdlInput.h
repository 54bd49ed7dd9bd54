#pragma once

#include <SDL.h>

#include <optional>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace engine {
class Engine;
}

namespace app {

// A mouse or touch event in the engine's screen frame (drawable pixels, origin lower left).
struct PointerEvent {
  enum class Phase { Down, Move, Up, Hover };
  Phase phase = Phase::Down;
  int finger = 0;
  engine::Vector2 position;
};

// The pointer meaning of an SDL event: the left mouse button is finger 0 (other buttons are
// ignored), touch fingers keep their own ids offset past the mouse, and mouse events that SDL
// synthesises from touches are dropped so a touch counts once. Nothing for other events.
std::optional<PointerEvent> ToPointerEvent(const SDL_Event& ev, int drawableWidth,
                                           int drawableHeight, int windowWidth, int windowHeight);
void FeedPointer(engine::Engine& engine, const PointerEvent& event);
// The engine's key code of an SDL key; None for keys it does not know.
engine::KeyCode ToKeyCode(SDL_Keycode key);
// The SDL key of an engine key code (letters, digits, Space, Return, Escape, the arrows);
// SDLK_UNKNOWN for others.
SDL_Keycode ToSdlKey(engine::KeyCode key);
// Keys go to the engine's key state; the wheel scrolls.
void FeedKeyOrWheel(engine::Engine& engine, const SDL_Event& ev);

}  // namespace app
