#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/ui/PointerEventData.h"

namespace platform::controls {

// An on-screen button that drives a named virtual button (the jump button): held while a finger
// presses it.
class ButtonHandler : public engine::Behaviour,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler {
 public:
  std::string Name = "Jump";

  void SetDownState();
  void SetUpState();

  void OnPointerDown(engine::PointerEventData& data) override;
  void OnPointerUp(engine::PointerEventData& data) override;
  void OnDisable() override;
};

}  // namespace platform::controls
