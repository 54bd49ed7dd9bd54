#pragma once
// The task lists the fixtures' parts are made with.
#include <vector>

#include "game/restoration/TaskState.h"

namespace gametest {

// Taken off and put back.
inline const std::vector<game::TaskState> kRemovable = {game::TaskState::Disassembling,
                                                        game::TaskState::Assembling};
// Sanded, then painted.
inline const std::vector<game::TaskState> kSurface = {game::TaskState::Sanding,
                                                      game::TaskState::Painting};

}  // namespace gametest
