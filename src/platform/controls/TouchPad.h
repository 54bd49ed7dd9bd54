#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/math/Vector3.h"
#include "engine/ui/PointerEventData.h"
#include "platform/controls/VirtualInput.h"

namespace platform::controls {

// A swipe area: while a finger that went down on it stays down, it publishes that finger's
// movement of the frame as a direction on two virtual axes and half its length in pixels on a
// swipe-length axis. Lifting the finger (or DisbaleTouch) sets all three to 0 at once.
//
// The movement is published from the UI's drag events, which the engine delivers at its input
// step before any Update runs, as values of that frame only: every reader's Update sees the
// frame's whole movement, whichever of them the frame calls first, and a finger held still (no
// drag event) reads 0 from the next input step on. A release in the frame of the last movement
// keeps that movement for the frame, so a drag never loses its last frame.
class TouchPad : public engine::Behaviour,
                 public engine::IPointerDownHandler,
                 public engine::IPointerUpHandler,
                 public engine::IDragHandler {
 public:
  enum class AxisOption { Both = 0, OnlyHorizontal = 1, OnlyVertical = 2 };
  // Kept for layouts that set it; the pad reports per-frame movement in every style.
  enum class ControlStyle { Absolute, Relative, Swipe };

  AxisOption axesToUse = AxisOption::Both;
  ControlStyle controlStyle = ControlStyle::Absolute;
  std::string horizontalAxisName = "Horizontal";
  std::string verticalAxisName = "Vertical";
  std::string swipeMagnitudeName = "SwipeMagnitude";
  float Xsensitivity = 1.0f;
  float Ysensitivity = 1.0f;
  float touchSpeed = 10.0f;
  float verticalDragThreshold = 0.05f;
  float horizontalDragThreshold = 0.1f;
  bool touchPadinEditor = false;

  engine::Vector3 m_StartPos;
  bool m_Dragging = false;
  // Id of the finger being followed; -1 when none.
  int m_Id = -1;

  // Ends the current swipe as if the finger were lifted.
  void DisbaleTouch();

  void Awake() override;
  void OnDestroy() override;
  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnDrag(engine::PointerEventData& data) override;
  bool useDragThreshold() const override { return false; }

 private:
  bool UsesHorizontal() const { return axesToUse != AxisOption::OnlyVertical; }
  bool UsesVertical() const { return axesToUse != AxisOption::OnlyHorizontal; }
  // Ends the swipe; with `now` the axes read 0 at once, otherwise a movement published in this
  // frame stays for the frame.
  void Release(bool now);
  void Publish(const std::shared_ptr<VirtualAxis>& axis, float value);

  std::shared_ptr<VirtualAxis> horizontal_;
  std::shared_ptr<VirtualAxis> vertical_;
  std::shared_ptr<VirtualAxis> swipeMagnitude_;
};

}  // namespace platform::controls
