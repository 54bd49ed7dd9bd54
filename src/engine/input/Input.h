#pragma once

#include <array>
#include <deque>
#include <string_view>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/math/Vector2.h"

namespace engine {

// Keyboard, mouse and touch state, reached through engine.Get<Input>().
//
// A front end, the scenario runner or a test feeds events at any time between frames; they are
// applied at frame step 5 (ProcessInput), before the UI events and Update read the state. Each
// key and each finger changes at most once per frame: a press and a release queued for the same
// frame show as a press this frame and a release the next, so no edge is ever lost. Moves of a
// finger within a frame merge into its latest position. Mouse button 0 is finger 0 (the mouse
// is the finger on a desktop).
class Input : public Subsystem {
 public:
  static constexpr int kMouseFinger = 0;
  // Fingers from here up are held by a desktop's keys and mouse on the on-screen controls (the
  // stick, the look pad, the buttons), not by a hand on a touch screen.
  static constexpr int kDesktopFingerBase = 2000;
  static constexpr bool IsHandOnScreen(int fingerId) {
    return fingerId != kMouseFinger && fingerId < kDesktopFingerBase;
  }

  explicit Input(Engine& engine) : Subsystem(engine) {}

  // --- feeding (front end, scenario runner, tests) ---
  void KeyDown(KeyCode key) { Queue({Event::Key, key, 0, {}, true}); }
  void KeyUp(KeyCode key) { Queue({Event::Key, key, 0, {}, false}); }
  void PointerDown(int fingerId, Vector2 position) {
    Queue({Event::Down, KeyCode::None, fingerId, position, true});
  }
  void PointerMove(int fingerId, Vector2 position) {
    Queue({Event::Move, KeyCode::None, fingerId, position, true});
  }
  void PointerUp(int fingerId, Vector2 position) {
    Queue({Event::Up, KeyCode::None, fingerId, position, false});
  }
  // The pointer's position without a press (desktop hover); also moves a held mouse finger.
  void MouseMove(Vector2 position) { Queue({Event::Hover, KeyCode::None, 0, position, false}); }
  void MouseScroll(Vector2 delta) { Queue({Event::Scroll, KeyCode::None, 0, delta, false}); }
  // Every held finger and key is released without a click (focus lost, app paused).
  void CancelAll() { Queue({Event::Cancel, KeyCode::None, 0, {}, false}); }

  // --- state of this frame ---
  bool GetKey(KeyCode key) const { return keys_[Index(key)].held; }
  bool GetKeyDown(KeyCode key) const { return keys_[Index(key)].down; }
  bool GetKeyUp(KeyCode key) const { return keys_[Index(key)].up; }
  bool anyKey() const;
  bool anyKeyDown() const;

  bool GetMouseButton(int button) const { return GetKey(MouseKey(button)); }
  bool GetMouseButtonDown(int button) const { return GetKeyDown(MouseKey(button)); }
  bool GetMouseButtonUp(int button) const { return GetKeyUp(MouseKey(button)); }
  Vector2 mousePosition() const { return mousePosition_; }
  Vector2 mouseScrollDelta() const { return scrollDelta_; }

  // Fingers in the order they went down; ended ones are listed for the frame they ended in.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  // Out-of-range indices give a default touch (phase Canceled, id -1).
  Touch GetTouch(int index) const;
  const std::vector<Touch>& touches() const { return touches_; }
  const Touch* FindTouch(int fingerId) const;

  // -1..1 from the keyboard: "Horizontal" (A/D, arrows), "Vertical" (W/S, arrows); other names
  // read 0. No smoothing, so GetAxis and GetAxisRaw agree.
  float GetAxisRaw(std::string_view name) const;
  float GetAxis(std::string_view name) const { return GetAxisRaw(name); }

  // True once the front end reported a mouse position (a desktop pointer that can hover).
  bool mousePresent() const { return mousePresent_; }

  void ProcessInput() override;

 private:
  struct Event {
    enum Kind { Key, Down, Move, Up, Hover, Scroll, Cancel } kind;
    KeyCode key;
    int finger;
    Vector2 position;
    bool pressed;
  };
  struct KeyState {
    bool held = false, down = false, up = false;
  };

  static std::size_t Index(KeyCode key) {
    int i = static_cast<int>(key);
    return i > 0 && i < static_cast<int>(KeyCode::Count) ? static_cast<std::size_t>(i) : 0;
  }
  static KeyCode MouseKey(int button) {
    return button >= 0 && button <= 2
               ? static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button)
               : KeyCode::None;
  }
  void Queue(const Event& e);
  // Applies one event; false when it must wait for the next frame.
  bool Apply(const Event& e, std::vector<int>& changedFingers, std::vector<KeyCode>& changedKeys);
  Touch* Find(int fingerId);

  std::deque<Event> queue_;
  std::array<KeyState, static_cast<std::size_t>(KeyCode::Count)> keys_{};
  std::vector<Touch> touches_;
  Vector2 mousePosition_;
  Vector2 scrollDelta_;
  bool mousePresent_ = false;
};

}  // namespace engine
