#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEventData.h"

namespace engine {
class RectTransform;
}

namespace platform::controls {

// The on-screen movement joystick: a round background with a handle. A finger that presses the
// background steers it; the value is the finger's offset from the background's centre divided
// by its radius, limited to length 1, and 0 inside the dead zone and after release.
class OnScreenJoystick : public engine::Behaviour,
                         public engine::IPointerDownHandler,
                         public engine::IPointerUpHandler,
                         public engine::IDragHandler {
 public:
  enum class AxisOptions { Both, Horizontal, Vertical };

  // Share of the background's radius (0..1) inside which the value reads 0.
  float deadZone = 0.0f;
  // How far the handle travels, as a share of the background's radius.
  float handleRange = 1.0f;
  AxisOptions axisOptions = AxisOptions::Both;
  // The background's rect (defaults to this object's) and the handle that follows the finger.
  engine::Ref<engine::RectTransform> background;
  engine::Ref<engine::RectTransform> handle;

  float Horizontal() const { return input_.x; }
  float Vertical() const { return input_.y; }
  engine::Vector2 Direction() const { return input_; }

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  bool useDragThreshold() const override { return false; }
  void OnDisable() override;

 private:
  engine::RectTransform* Background() const;
  void Release();

  engine::Vector2 input_;
};

}  // namespace platform::controls
