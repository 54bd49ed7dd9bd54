/*
 * Holds named axes and buttons between the controls that write them and the code that reads them.
 * Axes are shared with the control that registered them, which updates its own copy of the pointer
 * directly; buttons are created by their first press or release. ProcessInput expires single-frame
 * axis values, and EndFrame clears the button edges.
 */
#include "platform/controls/VirtualInput.h"

#include "engine/core/Engine.h"

namespace platform::controls {

// A taken name is logged and yields null, so callers must check the result.
std::shared_ptr<VirtualAxis> VirtualInput::RegisterAxis(std::string_view name) {
  if (axes_.contains(name)) {
    engine().log().Error("There is already a virtual axis named " + std::string(name) +
                         " registered.");
    return nullptr;
  }
  auto axis = std::make_shared<VirtualAxis>(std::string(name));
  axes_.emplace(std::string(name), axis);
  return axis;
}

void VirtualInput::UnregisterAxis(const VirtualAxis& axis) {
  auto it = axes_.find(axis.name());
  // The identity check keeps one axis from removing another that is registered under the same
  // name.
  if (it != axes_.end() && it->second.get() == &axis) axes_.erase(it);
}

bool VirtualInput::AxisExists(std::string_view name) const {
  return axes_.contains(name);
}

float VirtualInput::GetAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second->GetValue();
}

void VirtualInput::SetButtonDown(std::string_view name) {
  auto it = buttons_.try_emplace(std::string(name)).first;
  // A repeated press while held raises no second down edge.
  if (it->second.held) return;
  it->second.held = true;
  it->second.down = true;
}

void VirtualInput::SetButtonUp(std::string_view name) {
  auto it = buttons_.try_emplace(std::string(name)).first;
  // Releasing a button that isn't held raises no up edge, so ButtonHandler::OnDisable can call
  // this unconditionally.
  if (!it->second.held) return;
  it->second.held = false;
  it->second.up = true;
}

const VirtualInput::Button* VirtualInput::FindButton(std::string_view name) const {
  auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : &it->second;
}

bool VirtualInput::GetButton(std::string_view name) const {
  const Button* b = FindButton(name);
  return b && b->held;
}

bool VirtualInput::GetButtonDown(std::string_view name) const {
  const Button* b = FindButton(name);
  return b && b->down;
}

bool VirtualInput::GetButtonUp(std::string_view name) const {
  const Button* b = FindButton(name);
  return b && b->up;
}

void VirtualInput::ProcessInput() {
  const long frame = engine().time().frameCount;
  for (auto& [name, axis] : axes_)
    if (axis->frameOnly_ && axis->frame_ != frame) {
      axis->value_ = 0;
      axis->frameOnly_ = false;
    }
}

void VirtualInput::EndFrame() {
  // Held is left alone. A press and release within one frame leave both edges set until here.
  for (auto& [name, b] : buttons_) b.down = b.up = false;
}

}  // namespace platform::controls
