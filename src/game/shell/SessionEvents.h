#pragma once

#include "engine/core/Subsystem.h"
#include "game/restoration/Event.h"

namespace game {

// What the shell (the session controller, the game manager, the in-workshop sound player)
// announces. One per engine (engine.Get<SessionEvents>()); the player's body and the UI
// controller listen.
class SessionEvents : public engine::Subsystem {
 public:
  using engine::Subsystem::Subsystem;

  // The workshop's start sequence reached the hiding of the workshop panels.
  Event<> workshopPanelsHidden;
  // The timed interstitial's countdown: seconds left when above 0, otherwise nothing to show.
  Event<int> adCountdown;
  // Whether the player's footsteps sound (the sound-effects switch).
  Event<bool> footstepSoundSwitched;
  // The view-sensitivity slider of the settings panel moved.
  Event<float> viewSensitivityChanged;
};

}  // namespace game
