#pragma once

#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Subsystem.h"

namespace game {

// Which controls the hints name, one per engine (engine.Get<ControlsInUse>()): unknown until the
// game is registered (or, without that, the first hint runs), which sets the controls the front
// end expects; from then on it follows what the player uses, every frame. A finger on a touch screen means the touch controls, a press of
// one of the desktop's keys the desktop's. The mouse tells nothing either way: it is the
// desktop's finger, and a phone's browser may send mouse events for taps.
class ControlsInUse : public engine::Subsystem {
 public:
  using engine::Subsystem::Subsystem;

  std::optional<bool> touchScreen;

  void EndFrame() override;
};

// The hint's line that names the controls, on a label with a LocalizeText: the desktop's keys
// and mouse or the touch screen's joystick, look pad and buttons, each a key of the language
// table, as ControlsInUse says. `touchScreen` is the front end's expectation; a hint shown later
// (the pop-up after the tutorial) names what the player has been using meanwhile.
class ControlsHint : public engine::Behaviour {
 public:
  std::string desktopHint;
  std::string touchHint;
  bool touchScreen = false;

  void Start() override;
  void Update() override;

  const std::string& shownHint() const { return touchScreen ? touchHint : desktopHint; }

 private:
  void Show();
};

}  // namespace game
