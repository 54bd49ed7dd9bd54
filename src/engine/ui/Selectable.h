#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

// Base of the interactive controls. Tracks the pointer's press and hover so a front end can show
// the control's look for its state (`currentColor()` tints `targetGraphic`).
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class SelectionState { Normal, Highlighted, Pressed, Disabled };
  struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  };

  bool interactable = true;
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  // Interactable, active and enabled, and no CanvasGroup above it says otherwise.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;
  Color currentColor() const;
  bool isPointerDown() const { return pointerDown_; }

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void OnPointerEnter(PointerEventData& data) override;
  void OnPointerExit(PointerEventData& data) override;
  void OnDisable() override;

 protected:
  // Called for presses while interactable, and for the release of such a press even when the
  // control stopped being interactable in between (so held-down flags never stick).
  virtual void Pressed(PointerEventData& /*data*/) {}
  virtual void Released(PointerEventData& /*data*/) {}

 private:
  bool pointerDown_ = false;
  bool pointerInside_ = false;
};

}  // namespace engine
