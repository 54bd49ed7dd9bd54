/*
 * Publishes the finger's movement since the previous drag event: a unit direction scaled by the
 * sensitivities, and the travelled length on a separate axis. Values are stamped with the current
 * frame, and VirtualInput::ProcessInput zeroes them once the frame number has changed. The axes
 * are registered in Awake and given back in OnDestroy.
 */
#include "platform/controls/TouchPad.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace platform::controls {

namespace {
// The swipe axis carries half the finger's travel in pixels.
constexpr float kSwipeLengthScale = 0.5f;

// Accepts null, which an axis is when it is switched off or its name was taken.
void Unregister(VirtualInput& input, std::shared_ptr<VirtualAxis>& axis) {
  if (axis) input.UnregisterAxis(*axis);
  axis.reset();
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

void TouchPad::OnDrag(engine::PointerEventData& data) {
  // Another finger that pressed the pad later took it over (m_Id follows the latest press).
  if (!m_Dragging || data.pointerId != m_Id) return;
  engine::Vector3 p{data.position.x, data.position.y, 0};
  engine::Vector3 d = p - m_StartPos;
  // A move of (6, 8) pixels gives direction (0.6, 0.8) before sensitivity, and length 10 publishes
  // 5.
  engine::Vector3 dir = d.normalized();
  if (UsesHorizontal()) Publish(horizontal_, dir.x * Xsensitivity);
  if (UsesVertical()) Publish(vertical_, dir.y * Ysensitivity);
  Publish(swipeMagnitude_, d.magnitude() * kSwipeLengthScale);
  // Moving the start point makes the next event measure only its own step.
  m_StartPos = p;
}

void TouchPad::Publish(const std::shared_ptr<VirtualAxis>& axis, float value) {
  if (axis) axis->UpdateForFrame(value, engine().time().frameCount);
}

void TouchPad::OnPointerUp(engine::PointerEventData& /*data*/) {
  Release(false);
}

void TouchPad::DisbaleTouch() {
  Release(true);
}

void TouchPad::Release(bool now) {
  m_Dragging = false;
  m_Id = -1;
  const long frame = engine().time().frameCount;
  // Unless `now` is set, a value stamped with this frame is left for ProcessInput to expire.
  for (auto* axis : {horizontal_.get(), vertical_.get(), swipeMagnitude_.get()})
    if (axis && (now || !axis->IsFrameValueOf(frame))) axis->Update(0);
}

}  // namespace platform::controls
