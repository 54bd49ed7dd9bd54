#include "platform/controls/ButtonHandler.h"

#include "engine/core/Engine.h"
#include "platform/controls/VirtualInput.h"

namespace platform::controls {

void ButtonHandler::SetDownState() {
  engine().Get<VirtualInput>().SetButtonDown(Name);
}

void ButtonHandler::SetUpState() {
  engine().Get<VirtualInput>().SetButtonUp(Name);
}

void ButtonHandler::OnPointerDown(engine::PointerEventData& /*data*/) {
  SetDownState();
}

void ButtonHandler::OnPointerUp(engine::PointerEventData& /*data*/) {
  SetUpState();
}

// A button hidden while held would otherwise stay held for good.
void ButtonHandler::OnDisable() {
  SetUpState();
}

}  // namespace platform::controls
