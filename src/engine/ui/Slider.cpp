/*
 * Holds a number inside a range and mirrors it into the anchors of a fill and a handle. A press or
 * drag becomes a 0..1 fraction along the rectangle, then a value in the range. That path, the
 * public setters and an accepted range change all end in Set, which refuses non-finite input,
 * clamps, stores, redraws and, if asked, notifies.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

namespace engine {

void Slider::SetRange(float minValue, float maxValue) {
  if (!std::isfinite(minValue) || !std::isfinite(maxValue)) {
    engine().log().Warning("Slider " + gameObject().name() + ": refused a non-finite range");
    return;
  }
  if (minValue > maxValue) std::swap(minValue, maxValue);
  min_ = minValue;
  max_ = maxValue;
  // Pulls the old value into the new range: 8 becomes 5 under 0..5, and listeners hear of it.
  setValue(value_);
}

bool Slider::Set(float v, bool notify) {
  if (!std::isfinite(v)) {
    engine().log().Warning("Slider " + gameObject().name() + ": refused a non-finite value");
    return false;
  }
  v = Mathf::Clamp(v, min_, max_);
  if (wholeNumbers) v = std::round(v);
  if (v == value_) return false;
  // Stored before listeners run, so one that sets the same value again stops at the equality test
  // instead of recursing.
  value_ = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
  return true;
}

void Slider::setValue(float v) {
  Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
  Set(v, false);
}

float Slider::normalizedValue() const {
  // An empty range has no fraction; 0 avoids dividing by zero.
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
}

void Slider::setNormalizedValue(float t) {
  setValue(Mathf::LerpUnclamped(min_, max_, t));
}

void Slider::Pressed(PointerEventData& data) {
  SetFromPointer(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
  if (IsInteractable()) SetFromPointer(data.position);
}

void Slider::SetFromPointer(Vector2 p) {
  const RectTransform* rt = GetComponent<RectTransform>();
  if (!rt) return;
  Rect r = rt->GetScreenRect();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  float span = vertical ? r.height : r.width;
  if (span <= 0) return;
  float t = Mathf::Clamp01(vertical ? (p.y - r.y) / span : (p.x - r.x) / span);
  // Right to left over 0..10, a press a quarter from the left gives t = 0.75 and the value 7.5.
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1 - t;
  setNormalizedValue(t);
}

void Slider::UpdateVisuals() {
  float t = normalizedValue();
  bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
  bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  int axis = vertical ? 1 : 0;
  auto setAxis = [axis](Vector2& v, float value) { (axis == 0 ? v.x : v.y) = value; };
  if (fillRect) {
    Vector2 aMin = fillRect->anchorMin, aMax = fillRect->anchorMax;
    // At t = 0.3 a reversed fill spans 0.7 to 1.
    setAxis(aMin, reversed ? 1 - t : 0);
    setAxis(aMax, reversed ? 1 : t);
    fillRect->anchorMin = aMin;
    fillRect->anchorMax = aMax;
  }
  if (handleRect) {
    Vector2 aMin = handleRect->anchorMin, aMax = handleRect->anchorMax;
    float at = reversed ? 1 - t : t;
    setAxis(aMin, at);
    setAxis(aMax, at);
    handleRect->anchorMin = aMin;
    handleRect->anchorMax = aMax;
  }
}

}  // namespace engine
