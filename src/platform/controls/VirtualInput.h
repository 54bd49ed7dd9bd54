#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Subsystem.h"

namespace platform::controls {

// One named axis published by an on-screen control. The control that registered it keeps the
// shared handle and writes the value; readers look the axis up by name.
class VirtualAxis {
 public:
  explicit VirtualAxis(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  float GetValue() const { return value_; }
  void Update(float value) {
    value_ = value;
    frameOnly_ = false;
  }
  // A value that describes one frame (a swipe's movement in that frame): it reads as given for
  // the rest of frame `frame` and until the next frame's input step, which sets it back to 0.
  void UpdateForFrame(float value, long frame) {
    value_ = value;
    frameOnly_ = true;
    frame_ = frame;
  }
  bool IsFrameValueOf(long frame) const { return frameOnly_ && frame_ == frame; }

 private:
  friend class VirtualInput;
  std::string name_;
  float value_ = 0;
  bool frameOnly_ = false;
  long frame_ = 0;
};

// The registry of named virtual axes and buttons through which on-screen controls (touch pad,
// drag joystick, jump button) reach the code that reads them. One per engine, reached through
// engine.Get<platform::controls::VirtualInput>().
//
// An axis nobody registered reads 0. A value published for one frame only (UpdateForFrame) is
// cleared at the next frame's input step (5), whether this registry's step runs before or after
// the UI events that publish the new frame's values, so readers in Update always see the frame's
// own movement and never a stale one. A button press is visible to GetButtonDown from the moment
// it happens until the end of the frame, so a press from a UI event (frame step 5) is seen by
// every Update of that frame, and a press made between frames by the next frame.
class VirtualInput : public engine::Subsystem {
 public:
  explicit VirtualInput(engine::Engine& engine) : Subsystem(engine) {}

  // Registers a new axis; a name already taken is refused with an error line and gives null.
  std::shared_ptr<VirtualAxis> RegisterAxis(std::string_view name);
  // Removes the axis only if `axis` is the one registered under its name, so a control whose
  // registration was refused cannot remove another control's axis.
  void UnregisterAxis(const VirtualAxis& axis);
  bool AxisExists(std::string_view name) const;
  float GetAxis(std::string_view name) const;

  // Buttons need no registration: the first press or release of a name creates it.
  void SetButtonDown(std::string_view name);
  void SetButtonUp(std::string_view name);
  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;

  void ProcessInput() override;
  void EndFrame() override;

 private:
  struct Button {
    bool held = false, down = false, up = false;
  };
  const Button* FindButton(std::string_view name) const;

  std::map<std::string, std::shared_ptr<VirtualAxis>, std::less<>> axes_;
  std::map<std::string, Button, std::less<>> buttons_;
};

}  // namespace platform::controls
