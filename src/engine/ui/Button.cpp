/*
 * Forwards pointer callbacks to the button's events; only the click checks interactability here.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::OnPointerClick(PointerEventData&) {
  if (!IsInteractable()) return;
  onClick.Invoke();
}

void Button::Pressed(PointerEventData&) {
  onPointerDown.Invoke();
}

void Button::Released(PointerEventData&) {
  onPointerUp.Invoke();
}

}  // namespace engine
