#include "platform/controls/TouchPad.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace platform::controls {

namespace {
// The swipe axis carries half the finger's travel in pixels.
constexpr float kSwipeLengthScale = 0.5f;

void Unregister(VirtualInput& input, std::shared_ptr<VirtualAxis>& axis) {
  if (axis) input.UnregisterAxis(*axis);
  axis.reset();
}
void Publish(const std::shared_ptr<VirtualAxis>& axis, float value) {
  if (axis) axis->Update(value);
}
}  // namespace

void TouchPad::Awake() {
  auto& input = engine().Get<VirtualInput>();
  if (UsesHorizontal()) horizontal_ = input.RegisterAxis(horizontalAxisName);
  if (UsesVertical()) vertical_ = input.RegisterAxis(verticalAxisName);
  swipeMagnitude_ = input.RegisterAxis(swipeMagnitudeName);
}

void TouchPad::OnDestroy() {
  auto& input = engine().Get<VirtualInput>();
  Unregister(input, horizontal_);
  Unregister(input, vertical_);
  Unregister(input, swipeMagnitude_);
}

void TouchPad::OnPointerDown(engine::PointerEventData& data) {
  if (!m_Dragging) {
    m_StartPos = {data.position.x, data.position.y, 0};
    m_Dragging = true;
  }
  m_Id = data.pointerId;
}

void TouchPad::Update() {
  if (!m_Dragging) return;
  const auto& input = engine().Get<engine::Input>();
  // The finger is followed by its id rather than by its place in the touch list: when another
  // finger lifts, the places shift and would hand the pad the joystick thumb.
  const engine::Touch* touch = m_Id >= 0 ? input.FindTouch(m_Id) : nullptr;
  if (touch) {
    engine::Vector3 p{touch->position.x, touch->position.y, 0};
    engine::Vector3 d = p - m_StartPos;
    engine::Vector3 dir = d.normalized();
    if (UsesHorizontal()) Publish(horizontal_, dir.x * Xsensitivity);
    if (UsesVertical()) Publish(vertical_, dir.y * Ysensitivity);
    Publish(swipeMagnitude_, d.magnitude() * kSwipeLengthScale);
    m_StartPos = p;
  } else if (input.touchCount() >= 1) {
    // The followed finger is gone without a release reaching the pad: follow the last one down.
    m_Id = input.GetTouch(input.touchCount() - 1).fingerId;
  }
}

void TouchPad::OnPointerUp(engine::PointerEventData& /*data*/) {
  Release();
}

void TouchPad::DisbaleTouch() {
  Release();
}

void TouchPad::Release() {
  m_Dragging = false;
  m_Id = -1;
  Publish(horizontal_, 0);
  Publish(vertical_, 0);
  Publish(swipeMagnitude_, 0);
}

}  // namespace platform::controls
