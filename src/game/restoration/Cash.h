#pragma once

#include <cstdint>

#include "game/restoration/RestorationEvents.h"

namespace engine {
class Engine;
}

namespace game {

// The player's cash as the restoration model changes it: the one place a repair is charged or a
// reward paid, each change announced with its reason (RestorationEvents::cashChanged). False,
// with an error line, when there is no player record to change.
bool ChangeCash(engine::Engine& engine, std::int32_t delta, CashReason reason);

}  // namespace game
