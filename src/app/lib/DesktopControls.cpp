/*
 * Turns key and mouse events into presses, moves and releases of separate simulated fingers on the
 * on-screen controls. A press looks its control up at that moment and stores the screen point, and
 * the later release goes to the stored point, so it works even when the control has since been
 * hidden. The held flags and sprayHolders_ keep each release paired with an earlier press. The
 * joystick is worked out anew from all the movement keys at each change, while the spray finger
 * can be shared by a key and a mouse button.
 */
#include "app/lib/DesktopControls.h"

#include <algorithm>

#include "app/lib/ScreenButtons.h"
#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"
#include "platform/controls/OnScreenJoystick.h"
#include "platform/controls/TouchPad.h"

namespace app {

namespace {

using engine::KeyCode;

// The index in DesktopControls::move_ of a movement key, or -1.
int MoveIndex(KeyCode key) {
  switch (key) {
    case KeyCode::W:
    case KeyCode::UpArrow:
      return 0;
    case KeyCode::S:
    case KeyCode::DownArrow:
      return 1;
    case KeyCode::A:
    case KeyCode::LeftArrow:
      return 2;
    case KeyCode::D:
    case KeyCode::RightArrow:
      return 3;
    default:
      return -1;
  }
}

// Inactive or disabled components are passed over; null means there is no usable control right
// now.
template <class T>
T* FirstActive(engine::Engine& engine) {
  for (T* c : engine.FindObjectsOfType<T>())
    if (c->isActiveAndEnabled()) return c;
  return nullptr;
}

// A hold stays inside the stick's ring: a finger at its very edge reads full deflection.
constexpr float kStickReach = 0.98f;

}  // namespace

bool DesktopControls::KeyDown(KeyCode key) {
  // The key is recorded and reported as used even when the stick cannot be pressed, so the next
  // movement key event tries again with all the keys held by then.
  if (int i = MoveIndex(key); i >= 0) {
    move_[i] = true;
    UpdateStick();
    return true;
  }
  if (key == KeyCode::Space) return StartSpray(kSpaceKey);
  if (key == KeyCode::E) return Tap("OnInteractBtnPressed");
  if (key == KeyCode::J) return PressJump();
  // While paused the pause button may still show beside the pause panel: Resume comes first.
  if (key == KeyCode::Escape) return Tap("OnPressResume") || Tap("OnPressPause");
  return false;
}

bool DesktopControls::KeyUp(KeyCode key) {
  if (int i = MoveIndex(key); i >= 0) {
    move_[i] = false;
    UpdateStick();
    return true;
  }
  // Reported as used even if no spray began; StopSpray ignores a holder that is not set.
  if (key == KeyCode::Space) {
    StopSpray(kSpaceKey);
    return true;
  }
  if (key == KeyCode::J) return ReleaseJump();
  return false;
}

bool DesktopControls::MouseDown(MouseButton button, engine::Vector2 position) {
  auto& ui = engine_.Get<engine::UIEvents>();
  if (button == MouseButton::Right) {
    // The right button is used up here in every case, so it does not reach the engine as a finger
    // even when there is no pad to press.
    if (looking_) return true;
    auto* pad = FirstActive<platform::controls::TouchPad>(engine_);
    if (!pad) return true;
    engine::Vector2 at = ScreenCentre(pad->gameObject());
    if (!TopmostAt(engine_, pad->gameObject(), at)) return true;
    lookAt_ = at;
    looking_ = true;
    ui.Press(lookAt_, kLookFinger);
    return true;
  }
  // The left button sprays only where a finger would land on the view itself.
  if (!OnTheView(engine_, position)) return false;
  return StartSpray(kLeftButton);
}

bool DesktopControls::MouseUp(MouseButton button, engine::Vector2 /*position*/) {
  if (button == MouseButton::Right) {
    if (looking_) engine_.Get<engine::UIEvents>().Release(lookAt_, kLookFinger);
    looking_ = false;
    return true;
  }
  // Only a left press that took hold of the spray is claimed on release; false lets DesktopEvents
  // lift the mouse finger instead.
  if (!(sprayHolders_ & kLeftButton)) return false;
  StopSpray(kLeftButton);
  return true;
}

void DesktopControls::MouseMotion(engine::Vector2 delta) {
  if (!looking_ || delta == engine::Vector2{}) return;
  // The deltas add up without a clamp, so the finger may travel beyond the pad's edge during a
  // long turn.
  lookAt_ = lookAt_ + delta;
  engine_.Get<engine::UIEvents>().Move(lookAt_, kLookFinger);
}

void DesktopControls::ReleaseAll() {
  // The keys are cleared first, so that UpdateStick sees no direction and lifts the stick's
  // finger.
  std::fill(std::begin(move_), std::end(move_), false);
  UpdateStick();
  if (looking_) MouseUp(MouseButton::Right, lookAt_);
  StopSpray(kLeftButton);
  StopSpray(kSpaceKey);
  ReleaseJump();
}

void DesktopControls::UpdateStick() {
  auto& ui = engine_.Get<engine::UIEvents>();
  // Opposite keys cancel out: W with S gives no direction and lifts the finger, and letting go of
  // one of them presses the stick again.
  engine::Vector2 dir{(move_[3] ? 1.0f : 0.0f) - (move_[2] ? 1.0f : 0.0f),
                      (move_[0] ? 1.0f : 0.0f) - (move_[1] ? 1.0f : 0.0f)};
  if (dir == engine::Vector2{}) {
    if (stickHeld_) ui.Release(stickAt_, kStickFinger);
    stickHeld_ = false;
    return;
  }
  // Diagonals reach no further than straight lines: W with D is (1, 1) and becomes about (0.71,
  // 0.71).
  dir = dir.normalized();
  float radius = 0;
  if (!stickHeld_) {
    auto* stick = FirstActive<platform::controls::OnScreenJoystick>(engine_);
    auto* rect = stick ? stick->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect) return;
    engine::Vector2 centre = engine::UIEvents::CentreOf(*rect);
    if (!TopmostAt(engine_, stick->gameObject(), centre)) return;
    // The ring is measured once per hold, at the press. A rect of 200 by 160 gives a radius of 80,
    // so the finger is held 78.4 pixels from the centre.
    engine::Rect r = rect->GetScreenRect();
    stickCentre_ = centre;
    stickRadius_ = std::min(r.width, r.height) / 2;
    ui.Press(stickCentre_, kStickFinger);
    stickHeld_ = true;
  }
  radius = stickRadius_;
  stickAt_ = stickCentre_ + dir * (radius * kStickReach);
  ui.Move(stickAt_, kStickFinger);
}

bool DesktopControls::StartSpray(Holder holder) {
  // A second holder joins the press already made: the left button (1) and Space (2) together make
  // 3, with one finger down.
  if (sprayHolders_ != 0) {
    sprayHolders_ |= holder;
    return true;
  }
  engine::GameObject* button = ReachableButton(engine_, "OnPointerDownRust");
  if (!button) button = ReachableButton(engine_, "OnPointerDownPaint");
  if (!button) return false;
  sprayAt_ = ScreenCentre(*button);
  sprayHolders_ = holder;
  engine_.Get<engine::UIEvents>().Press(sprayAt_, kSprayFinger);
  return true;
}

void DesktopControls::StopSpray(Holder holder) {
  if (!(sprayHolders_ & holder)) return;
  sprayHolders_ &= ~holder;
  // The finger lifts with the last holder: from 3, letting go of Space leaves 1 and the spray goes
  // on.
  if (sprayHolders_ == 0) engine_.Get<engine::UIEvents>().Release(sprayAt_, kSprayFinger);
}

// The jump button is held like a finger holds it, so a key held down is one jump, not many.
bool DesktopControls::PressJump() {
  if (jumpHeld_) return true;
  engine::GameObject* button = ReachableButton(engine_, "Jump");
  if (!button) return false;
  jumpAt_ = ScreenCentre(*button);
  jumpHeld_ = true;
  engine_.Get<engine::UIEvents>().Press(jumpAt_, kJumpFinger);
  return true;
}

bool DesktopControls::ReleaseJump() {
  if (!jumpHeld_) return false;
  jumpHeld_ = false;
  engine_.Get<engine::UIEvents>().Release(jumpAt_, kJumpFinger);
  return true;
}

bool DesktopControls::Tap(const char* handler) {
  engine::GameObject* button = ReachableButton(engine_, handler);
  // False lets KeyDown try its next handler, as Escape does with Resume and then Pause.
  if (!button) return false;
  engine_.Get<engine::UIEvents>().Tap(ScreenCentre(*button), kTapFinger);
  return true;
}

}  // namespace app
