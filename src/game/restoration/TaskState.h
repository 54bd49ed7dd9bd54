#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace game {

// A restoration task, and as a part's `CurrentState` the task the part is busy with.
// The names are printed in log lines ("Performing Sanding on part: ..."), so they are output.
enum class TaskState : std::int32_t {
  None = 0,
  Disassembling = 1,
  Assembling = 2,
  Sanding = 3,
  Painting = 4,
  Replacement = 5,
  Completed = 6,
};

// The enumeration name; a value outside the enumeration prints as its number.
std::string ToString(TaskState state);

inline std::ostream& operator<<(std::ostream& out, TaskState state) {
  return out << ToString(state);
}

}  // namespace game
