#pragma once

#include "engine/ui/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A push button. `onClick` runs when a press and its release land on the button while it is
// interactable; `onPointerDown` / `onPointerUp` bracket a press (press-and-hold controls).
class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  Event<> onPointerDown;
  Event<> onPointerUp;

  void OnPointerClick(PointerEventData& data) override;

 protected:
  void Pressed(PointerEventData& data) override;
  void Released(PointerEventData& data) override;
};

}  // namespace engine
