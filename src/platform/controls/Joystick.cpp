/*
 * Turns drags into a clamped handle offset and pushes it, scaled to -1..1, to the axes registered
 * in Awake. Start records the handle's rest position in canvas and screen coordinates, and OnDrag
 * relies on both. An axis pointer is null when the axis is switched off or its name was already
 * taken, and that direction then stays at 0.
 */
#include "platform/controls/Joystick.h"

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"

namespace platform::controls {

void Joystick::Awake() {
  auto& input = engine().Get<VirtualInput>();
  if (axesToUse != AxisOption::OnlyVertical) horizontal_ = input.RegisterAxis(horizontalAxisName);
  if (axesToUse != AxisOption::OnlyHorizontal) vertical_ = input.RegisterAxis(verticalAxisName);
}

void Joystick::Start() {
  if (engine::RectTransform* rt = handle()) {
    m_StartPos = rt->anchoredPosition;
    startScreen_ = rt->GetScreenRect().center();
  }
}

// Unregistering frees the names, so a joystick created later can claim them.
void Joystick::OnDestroy() {
  auto& input = engine().Get<VirtualInput>();
  if (horizontal_) input.UnregisterAxis(*horizontal_);
  if (vertical_) input.UnregisterAxis(*vertical_);
  horizontal_.reset();
  vertical_.reset();
}

engine::RectTransform* Joystick::handle() const {
  return GetComponent<engine::RectTransform>();
}

void Joystick::OnPointerDown(engine::PointerEventData& /*data*/) {
  onDraging = true;
}

void Joystick::OnDrag(engine::PointerEventData& data) {
  if (!onDraging) return;
  engine::RectTransform* rt = handle();
  if (!rt) return;
  // Dividing by the scale turns screen pixels into canvas units. With scale 2 and range 100, a
  // finger 150 pixels to the right gives 75 and publishes 0.75; at 300 pixels the 150 is clamped
  // to 100 and publishes 1.
  engine::Vector2 scale = rt->screenScale();
  float range = static_cast<float>(MovementRange);
  engine::Vector2 offset;
  if (horizontal_ && scale.x != 0) {
    offset.x = engine::Mathf::Clamp((data.position.x - startScreen_.x) / scale.x, -range, range);
  }
  if (vertical_ && scale.y != 0) {
    offset.y = engine::Mathf::Clamp((data.position.y - startScreen_.y) / scale.y, -range, range);
  }
  rt->anchoredPosition = m_StartPos + offset;
  Publish(offset);
}

void Joystick::OnPointerUp(engine::PointerEventData& /*data*/) {
  Release();
}

void Joystick::OnpointerUpTutorial() {
  Release();
}

void Joystick::Release() {
  onDraging = false;
  if (engine::RectTransform* rt = handle()) rt->anchoredPosition = m_StartPos;
  Publish({});
}

void Joystick::Publish(engine::Vector2 offset) {
  // Guards the divisions below against a zero range.
  if (MovementRange <= 0) return;
  float range = static_cast<float>(MovementRange);
  if (horizontal_) horizontal_->Update(offset.x / range);
  if (vertical_) vertical_->Update(offset.y / range);
}

}  // namespace platform::controls
