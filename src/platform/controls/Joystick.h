#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"
#include "engine/ui/PointerEventData.h"
#include "platform/controls/VirtualInput.h"

namespace engine {
class RectTransform;
}

namespace platform::controls {

// The cross-platform drag joystick: its handle follows a finger that pressed it, up to
// MovementRange canvas units from where it started on each axis, and it publishes the offset
// divided by MovementRange on two virtual axes. Release returns the handle and publishes 0.
class Joystick : public engine::Behaviour,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IDragHandler {
 public:
  enum class AxisOption { Both, OnlyHorizontal, OnlyVertical };

  int MovementRange = 100;
  AxisOption axesToUse = AxisOption::Both;
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";
  // Set by a press; a drag moves the handle only while it is set.
  bool onDraging = false;
  // The handle's anchored position when the joystick first ran.
  engine::Vector2 m_StartPos;

  // Releases the joystick as if the finger were lifted.
  void OnpointerUpTutorial();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  bool useDragThreshold() const override { return false; }

 private:
  engine::RectTransform* handle() const;
  void Release();
  void Publish(engine::Vector2 offset);

  std::shared_ptr<VirtualAxis> horizontal_;
  std::shared_ptr<VirtualAxis> vertical_;
  // Screen point of the handle's start position, where drags are measured from.
  engine::Vector2 startScreen_;
};

}  // namespace platform::controls
