#pragma once

#include "app/lib/DesktopControls.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace engine {
class Engine;
}

namespace app {

// A desktop's keyboard and mouse events delivered to a headless game as the window delivers
// them: through the desktop controls, keys also to the engine's key state, and a left button
// the controls do not take as the finger that presses on-screen buttons.
class DesktopEvents {
 public:
  using MouseButton = DesktopControls::MouseButton;

  explicit DesktopEvents(engine::Engine& engine) : engine_(engine), controls_(engine) {}

  void Key(engine::KeyCode key, bool down);
  // `at` in the engine's screen frame (drawable pixels, origin lower left).
  void Mouse(MouseButton button, bool down, engine::Vector2 at);
  // The mouse's movement in drawable pixels, up positive.
  void MouseMove(engine::Vector2 delta);

  const DesktopControls& controls() const { return controls_; }

 private:
  engine::Engine& engine_;
  DesktopControls controls_;
  bool leftIsFinger_ = false;
};

}  // namespace app
