#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "game/restoration/TaskState.h"

namespace game {

// The tool or working mode the player holds. Values 1 to 5 are the numbers of the tasks they
// perform, which the task machine relies on when it starts a task.
enum class ToolType : std::int32_t {
  None = 0,
  DisassemblyTool = 1,
  AssemblyTool = 2,
  SandingTool = 3,
  PaintingGun = 4,
  ReplacementTool = 5,
};

std::string ToString(ToolType tool);

// The task a tool performs (None for None).
constexpr TaskState TaskOf(ToolType tool) {
  return static_cast<TaskState>(static_cast<std::int32_t>(tool));
}

inline std::ostream& operator<<(std::ostream& out, ToolType tool) {
  return out << ToString(tool);
}

}  // namespace game
