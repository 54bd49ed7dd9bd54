#pragma once

#include "engine/core/Subsystem.h"
#include "game/restoration/Event.h"

namespace game {

// What the localization manager announces. One per engine (engine.Get<LocalizationEvents>());
// the game manager, which owns the loading screen, listens.
class LocalizationEvents : public engine::Subsystem {
 public:
  using engine::Subsystem::Subsystem;

  // The loading screen should show (true) or go (false) around a language refresh.
  Event<bool> loadingScreenWanted;
};

}  // namespace game
