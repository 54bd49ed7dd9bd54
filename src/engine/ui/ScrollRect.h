#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/ui/Event.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A viewport onto a larger content rectangle, moved by dragging or the mouse wheel. Positions
// are normalised: vertical 0 = bottom of the content in view, 1 = top; horizontal 0 = left.
// With Clamped movement the content never leaves the viewport's edges.
class ScrollRect : public Behaviour,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted, Clamped };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // empty: the scroll rect's own rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Clamped;
  // Canvas units moved per unit of wheel delta.
  float scrollSensitivity = 20;
  Event<Vector2> onValueChanged;

  float verticalNormalizedPosition() const;
  void setVerticalNormalizedPosition(float value);
  float horizontalNormalizedPosition() const;
  void setHorizontalNormalizedPosition(float value);
  Vector2 normalizedPosition() const {
    return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
  }

  // Moves the content by a screen-pixel offset, respecting the enabled axes and the clamp.
  void ScrollBy(Vector2 screenDelta);
  bool dragging() const { return dragging_; }

  void OnBeginDrag(PointerEventData& data) override;
  void OnDrag(PointerEventData& data) override;
  void OnEndDrag(PointerEventData& data) override;
  void OnScroll(PointerEventData& data) override;

 private:
  Rect ViewScreenRect() const;
  void Clamp();
  void SetNormalized(int axis, float value);
  float GetNormalized(int axis) const;
  bool dragging_ = false;
};

}  // namespace engine
