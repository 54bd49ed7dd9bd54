#pragma once

#include "app/lib/DesktopControls.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace engine {
class Engine;
}

namespace app {

class ScenarioRunner;

// What the as-player bot plays on: a keyboard, a mouse and the frames going by. The headless
// device plays into the desktop controls directly; the window's pushes the same events into the
// window's own event queue.
class AsPlayerDevice {
 public:
  using MouseButton = DesktopControls::MouseButton;
  virtual ~AsPlayerDevice() = default;

  virtual engine::Engine* engine() = 0;
  virtual void Key(engine::KeyCode key, bool down) = 0;
  // `at` in the engine's screen frame (drawable pixels, origin lower left).
  virtual void Mouse(MouseButton button, bool down, engine::Vector2 at) = 0;
  // The mouse's movement in drawable pixels, up positive.
  virtual void MouseMove(engine::Vector2 delta) = 0;
  // Runs one frame; false once the game has ended.
  virtual bool Frame() = 0;
  // Seconds of game time since the game started, over every start of it.
  virtual double GameTime() = 0;
  // True while a full-screen ad covers the game; `closeAt` is then where its close button is,
  // once it may be pressed (or left as it was). Headless the ad simulators end their ads by
  // themselves and nothing covers the game.
  virtual bool AdShowing(engine::Vector2& closeAt, bool& canClose) {
    (void)closeAt;
    canClose = false;
    return false;
  }
};

// The headless device: the scenario runner's game, one frame of 1/60 s at a time, its keys and
// mouse delivered by the runner's desktop events (as the scenario commands deliver them).
class HeadlessDevice : public AsPlayerDevice {
 public:
  explicit HeadlessDevice(ScenarioRunner& runner) : runner_(runner) {}

  engine::Engine* engine() override;
  void Key(engine::KeyCode key, bool down) override;
  void Mouse(MouseButton button, bool down, engine::Vector2 at) override;
  void MouseMove(engine::Vector2 delta) override;
  bool Frame() override;
  double GameTime() override;

 private:
  ScenarioRunner& runner_;
};

}  // namespace app
