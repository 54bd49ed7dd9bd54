/*
 * Sends each key event to both the desktop controls and the engine's key state, and offers mouse
 * buttons to the controls before the engine.
 */
#include "app/lib/DesktopEvents.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace app {

void DesktopEvents::Key(engine::KeyCode key, bool down) {
  auto& input = engine_.Get<engine::Input>();
  if (down) {
    controls_.KeyDown(key);
    input.KeyDown(key);
  } else {
    controls_.KeyUp(key);
    input.KeyUp(key);
  }
}

void DesktopEvents::Mouse(MouseButton button, bool down, engine::Vector2 at) {
  auto& input = engine_.Get<engine::Input>();
  bool used = down ? controls_.MouseDown(button, at) : controls_.MouseUp(button, at);
  if (used || button != MouseButton::Left) return;
  // Not taken by the controls: the left button is the finger that presses on-screen buttons.
  if (down) {
    input.PointerDown(engine::Input::kMouseFinger, at);
    // Remembered so that a release reaches the engine only if its press did; after a press the
    // controls took, there is no finger to lift.
    leftIsFinger_ = true;
  } else if (leftIsFinger_) {
    input.PointerUp(engine::Input::kMouseFinger, at);
    leftIsFinger_ = false;
  }
}

void DesktopEvents::MouseMove(engine::Vector2 delta) {
  controls_.MouseMotion(delta);
}

}  // namespace app
