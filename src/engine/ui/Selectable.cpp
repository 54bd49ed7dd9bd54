/*
 * Records press and hover for a control and derives its state and tint from them. The state is
 * worked out at each query, so a change in a CanvasGroup needs no notification. Pointer callbacks
 * set the flags, and disabling clears them.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Selectable::IsInteractable() const {
  if (!interactable || !isActiveAndEnabled()) return false;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    bool stop = false;
    for (const CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>()) {
      if (!g->interactable) return false;
      // The groups on one object are all checked before the walk stops, so ignoreParentGroups
      // shuts out higher ancestors but not a blocking group beside it.
      stop = stop || g->ignoreParentGroups;
    }
    if (stop) break;
  }
  return true;
}

Selectable::SelectionState Selectable::currentSelectionState() const {
  if (!IsInteractable()) return SelectionState::Disabled;
  // A held press that leaves the control shows as Normal and becomes Pressed again if the pointer
  // returns.
  if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

Color Selectable::currentColor() const {
  switch (currentSelectionState()) {
    case SelectionState::Normal:
      return colors.normalColor;
    case SelectionState::Highlighted:
      return colors.highlightedColor;
    case SelectionState::Pressed:
      return colors.pressedColor;
    case SelectionState::Disabled:
      return colors.disabledColor;
  }
  return colors.normalColor;
}

void Selectable::OnPointerDown(PointerEventData& data) {
  if (!IsInteractable()) return;
  pointerDown_ = true;
  pointerInside_ = true;
  Pressed(data);
}

void Selectable::OnPointerUp(PointerEventData& data) {
  if (!pointerDown_) return;
  // Cleared before the hook runs, so isPointerDown() is already false inside Released.
  pointerDown_ = false;
  Released(data);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  pointerInside_ = true;
}

void Selectable::OnPointerExit(PointerEventData&) {
  pointerInside_ = false;
}

void Selectable::OnDisable() {
  // An inactive control gets no pointer events, so its press ends here (without a release).
  pointerInside_ = false;
  pointerDown_ = false;
}

}  // namespace engine
