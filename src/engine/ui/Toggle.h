#pragma once

#include "engine/core/Object.h"
#include "engine/ui/Event.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine {

// An on/off switch; a click flips it. `graphic` (the check mark) is enabled exactly while on.
class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnPointerClick(PointerEventData& data) override;

 private:
  void UpdateGraphic();
  bool isOn_ = true;
};

}  // namespace engine
