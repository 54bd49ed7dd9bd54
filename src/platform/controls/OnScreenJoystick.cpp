/*
 * Converts the finger's position over the background into a vector of length at most 1, kept in
 * input_ for callers to poll. A press is handled as a drag, so the stick responds before the
 * finger moves. Release clears both the value and the handle's offset.
 */
#include "platform/controls/OnScreenJoystick.h"

#include <cmath>

#include "engine/ui/RectTransform.h"

namespace platform::controls {

engine::RectTransform* OnScreenJoystick::Background() const {
  if (engine::RectTransform* bg = background.get()) return bg;
  return GetComponent<engine::RectTransform>();
}

void OnScreenJoystick::OnPointerDown(engine::PointerEventData& data) {
  OnDrag(data);
}

void OnScreenJoystick::OnDrag(engine::PointerEventData& data) {
  engine::RectTransform* bg = Background();
  if (!bg) return;
  engine::Rect screen = bg->GetScreenRect();
  engine::Vector2 radius{screen.width * 0.5f, screen.height * 0.5f};
  // An empty rect would divide by zero and a non-finite position would spread into input_, so the
  // last value is kept instead.
  if (radius.x <= 0 || radius.y <= 0 || !std::isfinite(data.position.x) ||
      !std::isfinite(data.position.y)) {
    return;
  }
  engine::Vector2 offset = data.position - screen.center();
  engine::Vector2 value{offset.x / radius.x, offset.y / radius.y};
  if (axisOptions == AxisOptions::Horizontal) value.y = 0;
  if (axisOptions == AxisOptions::Vertical) value.x = 0;

  // Measured after the unused axis is cleared, so sideways drift doesn't count. With radius 50, an
  // offset of (60, 80) gives (1.2, 1.6), length 2, and is scaled to (0.6, 0.8).
  float magnitude = value.magnitude();
  if (magnitude <= deadZone) {
    value = {};
  } else if (magnitude > 1) {
    value = value / magnitude;
  }
  input_ = value;

  if (engine::RectTransform* h = handle.get()) {
    // Uses the rect's own size, not the screen size above.
    engine::Vector2 local = bg->size() * 0.5f;
    h->anchoredPosition = {input_.x * local.x * handleRange, input_.y * local.y * handleRange};
  }
}

void OnScreenJoystick::OnPointerUp(engine::PointerEventData& /*data*/) {
  Release();
}

void OnScreenJoystick::OnDisable() {
  Release();
}

void OnScreenJoystick::Release() {
  input_ = {};
  if (engine::RectTransform* h = handle.get()) h->anchoredPosition = {};
}

}  // namespace platform::controls
