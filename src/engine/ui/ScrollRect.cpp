/*
 * Moves a content rectangle behind a viewport and converts its place to and from normalised
 * positions. Drags and the wheel end in ScrollBy, while the position setters go through
 * SetNormalized. Both measure in screen pixels, divide by the content's screen scale and write its
 * anchoredPosition. Listeners are told only when that position differs afterwards.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

namespace engine {

namespace {
float Min(const Rect& r, int axis) {
  return axis == 0 ? r.x : r.y;
}
float Size(const Rect& r, int axis) {
  return axis == 0 ? r.width : r.height;
}
}  // namespace

Rect ScrollRect::ViewScreenRect() const {
  if (viewport) return viewport->GetScreenRect();
  const RectTransform* own = GetComponent<RectTransform>();
  return own ? own->GetScreenRect() : Rect{};
}

// Gives the share of the overflow lying before the view's left or bottom edge. Content 1000 high
// starting at -300, behind a view 400 high starting at 0, has 600 extra and yields 300 / 600 =
// 0.5. Unclamped movement can take the result outside 0..1.
float ScrollRect::GetNormalized(int axis) const {
  if (!content) return 0;
  Rect c = content->GetScreenRect(), v = ViewScreenRect();
  float extra = Size(c, axis) - Size(v, axis);
  // Without overflow there is nothing to divide by, so the result is only ever 0 or 1.
  if (extra <= 0) return Min(v, axis) > Min(c, axis) ? 1.0f : 0.0f;
  return (Min(v, axis) - Min(c, axis)) / extra;
}

void ScrollRect::SetNormalized(int axis, float value) {
  if (!content) return;
  if (!std::isfinite(value)) {
    engine().log().Warning("ScrollRect " + gameObject().name() + ": refused a non-finite position");
    return;
  }
  Rect c = content->GetScreenRect(), v = ViewScreenRect();
  float extra = Size(c, axis) - Size(v, axis);
  // Inverts GetNormalized: value 0.5 with the view at 0 and 600 extra wants the content's low edge
  // at -300.
  float wantedMin = Min(v, axis) - value * extra;
  float delta = wantedMin - Min(c, axis);
  Vector2 scale = content->screenScale();
  float s = axis == 0 ? scale.x : scale.y;
  if (std::fabs(s) < 1e-6f) return;
  Vector2 before = content->anchoredPosition;
  (axis == 0 ? content->anchoredPosition.x : content->anchoredPosition.y) += delta / s;
  // The position is read after the move, so listeners receive the new value, and setting the same
  // place again raises no event.
  if (!(content->anchoredPosition == before)) onValueChanged.Invoke(normalizedPosition());
}

float ScrollRect::verticalNormalizedPosition() const {
  return GetNormalized(1);
}
void ScrollRect::setVerticalNormalizedPosition(float value) {
  // SetNormalized does not call Clamp, so limiting the value here is what holds the content to the
  // view's edges.
  SetNormalized(1, movementType == MovementType::Clamped ? Mathf::Clamp01(value) : value);
}
float ScrollRect::horizontalNormalizedPosition() const {
  return GetNormalized(0);
}
void ScrollRect::setHorizontalNormalizedPosition(float value) {
  SetNormalized(0, movementType == MovementType::Clamped ? Mathf::Clamp01(value) : value);
}

void ScrollRect::ScrollBy(Vector2 screenDelta) {
  if (!content || !std::isfinite(screenDelta.x) || !std::isfinite(screenDelta.y)) return;
  Vector2 scale = content->screenScale();
  Vector2 before = content->anchoredPosition;
  if (horizontal && std::fabs(scale.x) > 1e-6f)
    content->anchoredPosition.x += screenDelta.x / scale.x;
  if (vertical && std::fabs(scale.y) > 1e-6f)
    content->anchoredPosition.y += screenDelta.y / scale.y;
  // Clamping comes before the comparison so that the event reflects the final position, not the
  // requested one.
  if (movementType == MovementType::Clamped) Clamp();
  if (!(content->anchoredPosition == before)) onValueChanged.Invoke(normalizedPosition());
}

// Needs content to be set, which ScrollBy has checked.
void ScrollRect::Clamp() {
  Rect c = content->GetScreenRect(), v = ViewScreenRect();
  Vector2 scale = content->screenScale();
  for (int axis = 0; axis < 2; ++axis) {
    float s = axis == 0 ? scale.x : scale.y;
    if (std::fabs(s) < 1e-6f) continue;
    float cMin = Min(c, axis), cMax = cMin + Size(c, axis);
    float vMin = Min(v, axis), vMax = vMin + Size(v, axis);
    float shift = 0;
    // At most one test in each branch can apply, because the sizes decide which edges can be
    // wrong. A view from 0 to 400 with content from 50 to 1050 shifts it by -50.
    if (Size(c, axis) >= Size(v, axis)) {
      // Larger content covers the view: no gap at either edge.
      if (cMin > vMin) shift = vMin - cMin;
      if (cMax < vMax) shift = vMax - cMax;
    } else {
      // Smaller content stays inside the view.
      if (cMin < vMin) shift = vMin - cMin;
      if (cMax > vMax) shift = vMax - cMax;
    }
    (axis == 0 ? content->anchoredPosition.x : content->anchoredPosition.y) += shift / s;
  }
}

void ScrollRect::OnBeginDrag(PointerEventData&) {
  dragging_ = true;
}

// Movement without a preceding begin-drag is ignored.
void ScrollRect::OnDrag(PointerEventData& data) {
  if (dragging_) ScrollBy(data.delta);
}

void ScrollRect::OnEndDrag(PointerEventData&) {
  dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
  // Wheel up (positive y) shows what lies above: the content moves down.
  Vector2 scale = content ? content->screenScale() : Vector2{1, 1};
  // ScrollBy expects pixels and divides by the scale again, so multiplying here keeps the step
  // constant: sensitivity 20 at scale 2 sends 40 pixels per wheel unit and moves the content 20
  // units.
  ScrollBy({-data.scrollDelta.x * scrollSensitivity * scale.x,
            -data.scrollDelta.y * scrollSensitivity * scale.y});
}

}  // namespace engine
