#include "app/lib/AsPlayerDevice.h"

#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace app {

engine::Engine* HeadlessDevice::engine() {
  return runner_.engine();
}

DesktopControls& HeadlessDevice::Controls() {
  // A restart brings a new engine; the controls follow it.
  if (!controls_ || controlled_ != runner_.engine()) {
    controlled_ = runner_.engine();
    controls_ = std::make_unique<DesktopControls>(*controlled_);
  }
  return *controls_;
}

void HeadlessDevice::Key(engine::KeyCode key, bool down) {
  if (!engine()) return;
  auto& input = engine()->Get<engine::Input>();
  if (down) {
    Controls().KeyDown(key);
    input.KeyDown(key);
  } else {
    Controls().KeyUp(key);
    input.KeyUp(key);
  }
}

void HeadlessDevice::Mouse(MouseButton button, bool down, engine::Vector2 at) {
  if (!engine()) return;
  auto& input = engine()->Get<engine::Input>();
  bool used = down ? Controls().MouseDown(button, at) : Controls().MouseUp(button, at);
  if (used || button != MouseButton::Left) return;
  // Not taken by the controls: the left button is the finger that presses on-screen buttons.
  if (down) {
    input.PointerDown(engine::Input::kMouseFinger, at);
    leftIsFinger_ = true;
  } else if (leftIsFinger_) {
    input.PointerUp(engine::Input::kMouseFinger, at);
    leftIsFinger_ = false;
  }
}

void HeadlessDevice::MouseMove(engine::Vector2 delta) {
  if (engine()) Controls().MouseMotion(delta);
}

bool HeadlessDevice::Frame() {
  if (!engine() || engine()->quitRequested()) return false;
  runner_.Frames(1);
  return engine() != nullptr;
}

double HeadlessDevice::GameTime() {
  return engine() ? engine()->time().time : 0;
}

}  // namespace app
