#pragma once

#include "engine/core/Object.h"
#include "engine/ui/Event.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A value in minValue..maxValue picked by pressing or dragging along the slider's rectangle.
// `fillRect` (anchored to span from the start to the value) and `handleRect` (anchored at the
// value) follow the value.
class Slider : public Selectable, public IDragHandler {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Direction direction = Direction::LeftToRight;
  bool wholeNumbers = false;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // A reversed range is put in order; non-finite bounds are refused with a warning.
  void SetRange(float minValue, float maxValue);

  float value() const { return value_; }
  // Clamped to the range (and rounded with wholeNumbers); listeners hear only real changes.
  void setValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void setNormalizedValue(float t);

  void OnDrag(PointerEventData& data) override;
  bool useDragThreshold() const override { return false; }
  void Awake() override { UpdateVisuals(); }

 protected:
  void Pressed(PointerEventData& data) override;

 private:
  bool Set(float v, bool notify);
  void SetFromPointer(Vector2 screenPoint);
  void UpdateVisuals();

  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
};

}  // namespace engine
