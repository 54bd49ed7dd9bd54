/*
 * Flips a stored flag on click and switches the graphic to match; listeners are told only when
 * setIsOn really changes the flag.
 */
#include "engine/ui/Toggle.h"

namespace engine {

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  UpdateGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  setIsOn(!isOn_);
}

void Toggle::UpdateGraphic() {
  if (graphic) graphic->setEnabled(isOn_);
}

}  // namespace engine
