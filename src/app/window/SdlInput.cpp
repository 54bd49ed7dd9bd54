/*
 * Translates SDL's input events and key codes into the engine's terms, and some key codes back
 * again. A mouse or touch event goes through ToPointerEvent, and FeedPointer passes the result to
 * the engine's Input; key and wheel events go straight to FeedKeyOrWheel, which maps keys with
 * ToKeyCode. The conversions keep no state of their own, so button and key state lives in Input.
 */
#include "app/window/SdlInput.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace app {

engine::KeyCode ToKeyCode(SDL_Keycode k) {
  using engine::KeyCode;
  // Letters, digits and function keys map by their distance from the first of the run, so both
  // enums must keep these runs unbroken and in the same order: SDLK_c is SDLK_a + 2 and becomes
  // KeyCode::A + 2.
  if (k >= SDLK_a && k <= SDLK_z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE:
      return KeyCode::Space;
    case SDLK_RETURN:
      return KeyCode::Return;
    case SDLK_ESCAPE:
      return KeyCode::Escape;
    case SDLK_TAB:
      return KeyCode::Tab;
    case SDLK_BACKSPACE:
      return KeyCode::Backspace;
    case SDLK_DELETE:
      return KeyCode::Delete;
    case SDLK_LSHIFT:
      return KeyCode::LeftShift;
    case SDLK_RSHIFT:
      return KeyCode::RightShift;
    case SDLK_LCTRL:
      return KeyCode::LeftControl;
    case SDLK_RCTRL:
      return KeyCode::RightControl;
    case SDLK_LALT:
      return KeyCode::LeftAlt;
    case SDLK_RALT:
      return KeyCode::RightAlt;
    case SDLK_UP:
      return KeyCode::UpArrow;
    case SDLK_DOWN:
      return KeyCode::DownArrow;
    case SDLK_LEFT:
      return KeyCode::LeftArrow;
    case SDLK_RIGHT:
      return KeyCode::RightArrow;
    default:
      return KeyCode::None;
  }
}

// Narrower than ToKeyCode: Tab, Backspace, Delete, the modifiers and the function keys convert
// from SDL but come back from here as SDLK_UNKNOWN, so a round trip holds only for the keys
// handled below.
SDL_Keycode ToSdlKey(engine::KeyCode key) {
  using engine::KeyCode;
  const int k = static_cast<int>(key);
  if (k >= static_cast<int>(KeyCode::A) && k <= static_cast<int>(KeyCode::Z))
    return SDLK_a + (k - static_cast<int>(KeyCode::A));
  if (k >= static_cast<int>(KeyCode::Alpha0) && k <= static_cast<int>(KeyCode::Alpha9))
    return SDLK_0 + (k - static_cast<int>(KeyCode::Alpha0));
  switch (key) {
    case KeyCode::Space:
      return SDLK_SPACE;
    case KeyCode::Return:
      return SDLK_RETURN;
    case KeyCode::Escape:
      return SDLK_ESCAPE;
    case KeyCode::UpArrow:
      return SDLK_UP;
    case KeyCode::DownArrow:
      return SDLK_DOWN;
    case KeyCode::LeftArrow:
      return SDLK_LEFT;
    case KeyCode::RightArrow:
      return SDLK_RIGHT;
    default:
      return SDLK_UNKNOWN;
  }
}

namespace {

// Added to touch ids so that the first touch, id 0, does not share finger 0 with the mouse.
constexpr int kTouchIdBase = 1;

}  // namespace

std::optional<PointerEvent> ToPointerEvent(const SDL_Event& ev, int dw, int dh, int ww, int wh) {
  using Phase = PointerEvent::Phase;
  // Mouse events come in window points, so they are scaled to drawable pixels; a window side of
  // zero falls back to a scale of 1 instead of dividing by zero.
  float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
  float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
  // Scales, then flips y, as SDL counts down from the top. In a 1280 x 720 window with a 2560 x
  // 1440 drawable, a click at (100, 50) becomes (200, 1440 - 100) = (200, 1340).
  auto mouse = [&](int x, int y) {
    return engine::Vector2{static_cast<float>(x) * sx,
                           static_cast<float>(dh) - static_cast<float>(y) * sy};
  };
  switch (ev.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches arrive as finger events too.
      if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
      return PointerEvent{ev.type == SDL_MOUSEBUTTONDOWN ? Phase::Down : Phase::Up,
                          engine::Input::kMouseFinger, mouse(ev.button.x, ev.button.y)};
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
      // Motion with the left button held is a drag of the mouse finger; without it the pointer
      // merely hovers, even if another button is down.
      return PointerEvent{(ev.motion.state & SDL_BUTTON_LMASK) ? Phase::Move : Phase::Hover,
                          engine::Input::kMouseFinger, mouse(ev.motion.x, ev.motion.y)};
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // The remainder keeps SDL's 64-bit id within int range: finger id 1003 becomes 1 + 3 = 4.
      // Ids that differ by a multiple of 1000 share a result.
      int id = kTouchIdBase + static_cast<int>(ev.tfinger.fingerId % 1000);
      // Finger positions are fractions of the window from 0 to 1, so they scale by the drawable
      // size directly, without sx and sy.
      engine::Vector2 p{ev.tfinger.x * static_cast<float>(dw),
                        (1.0f - ev.tfinger.y) * static_cast<float>(dh)};
      Phase phase = ev.type == SDL_FINGERDOWN     ? Phase::Down
                    : ev.type == SDL_FINGERMOTION ? Phase::Move
                                                  : Phase::Up;
      return PointerEvent{phase, id, p};
    }
    default:
      break;
  }
  return std::nullopt;
}

void FeedPointer(engine::Engine& engine, const PointerEvent& event) {
  auto& input = engine.Get<engine::Input>();
  switch (event.phase) {
    case PointerEvent::Phase::Down:
      input.PointerDown(event.finger, event.position);
      break;
    case PointerEvent::Phase::Move:
      input.PointerMove(event.finger, event.position);
      break;
    case PointerEvent::Phase::Up:
      input.PointerUp(event.finger, event.position);
      break;
    case PointerEvent::Phase::Hover:
      // Hovering has no finger down, so only the position is passed on.
      input.MouseMove(event.position);
      break;
  }
}

void FeedKeyOrWheel(engine::Engine& engine, const SDL_Event& ev) {
  auto& input = engine.Get<engine::Input>();
  switch (ev.type) {
    case SDL_MOUSEWHEEL:
      input.MouseScroll({static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)});
      break;
    case SDL_KEYDOWN:
      // Auto-repeat is dropped, so holding a key reports one press and not a stream of them.
      if (!ev.key.repeat) input.KeyDown(ToKeyCode(ev.key.keysym.sym));
      break;
    case SDL_KEYUP:
      input.KeyUp(ToKeyCode(ev.key.keysym.sym));
      break;
    default:
      break;
  }
}

}  // namespace app
