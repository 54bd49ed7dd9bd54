#pragma once

#include "engine/input/Input.h"
#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"

namespace engine {
class Engine;
}

namespace app {

// A desktop's keyboard and mouse played through the touch controls a phone player has, so no
// game code knows about keyboards:
//
// - W A S D and the arrow keys hold the on-screen joystick over in their direction;
// - the mouse looks while its right button is held: a finger goes down on the look pad and
//   follows the mouse's movement;
// - the left button held over the workshop view (where a finger would land on the look pad), or
//   Space, holds the current tool's spray button ("Remove Rust" or "Paint") as a finger would;
//   elsewhere the left button stays the finger that presses on-screen buttons;
// - E presses the interact button, Esc the pause button (or, while paused, Resume).
//
// Each control goes through the engine's pointer input with a finger of its own, and only when
// what it needs is on screen and not covered (a panel over the joystick takes no key).
// Positions are in the engine's screen frame (drawable pixels, origin lower left).
class DesktopControls {
 public:
  enum class MouseButton { Left, Right };

  // Fingers of the desktop controls, clear of the mouse (0) and of touch ids.
  static constexpr int kStickFinger = engine::Input::kDesktopFingerBase + 1;
  static constexpr int kLookFinger = engine::Input::kDesktopFingerBase + 2;
  static constexpr int kSprayFinger = engine::Input::kDesktopFingerBase + 3;
  static constexpr int kTapFinger = engine::Input::kDesktopFingerBase + 4;
  static constexpr int kJumpFinger = engine::Input::kDesktopFingerBase + 5;

  explicit DesktopControls(engine::Engine& engine) : engine_(engine) {}

  // True when the event was used here: it must not also reach the engine as a mouse finger.
  bool KeyDown(engine::KeyCode key);
  bool KeyUp(engine::KeyCode key);
  bool MouseDown(MouseButton button, engine::Vector2 position);
  bool MouseUp(MouseButton button, engine::Vector2 position);
  // `delta` is the mouse's movement since its last event (up is positive).
  void MouseMotion(engine::Vector2 delta);
  // Lets go of everything held (focus lost, window hidden).
  void ReleaseAll();

  bool looking() const { return looking_; }
  bool spraying() const { return sprayHolders_ != 0; }
  bool walking() const { return stickHeld_; }
  bool jumping() const { return jumpHeld_; }

 private:
  enum Holder { kLeftButton = 1, kSpaceKey = 2 };

  void UpdateStick();
  bool StartSpray(Holder holder);
  void StopSpray(Holder holder);
  bool Tap(const char* handler);
  bool PressJump();
  bool ReleaseJump();

  engine::Engine& engine_;
  // Movement keys held: forward, back, left, right.
  bool move_[4] = {false, false, false, false};
  bool stickHeld_ = false;
  engine::Vector2 stickCentre_, stickAt_;
  float stickRadius_ = 0;
  bool looking_ = false;
  engine::Vector2 lookAt_;
  int sprayHolders_ = 0;
  engine::Vector2 sprayAt_;
  bool jumpHeld_ = false;
  engine::Vector2 jumpAt_;
};

}  // namespace app
