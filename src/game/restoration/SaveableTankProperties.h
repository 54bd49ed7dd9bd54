#pragma once

#include <cstdint>

// The persisted progress of one part; everything else of a part is rebuilt from these two.
struct SaveableTankProperties {
  // Index of the next task; equal to the task count when all tasks are done.
  std::int32_t currentTaskIndex = 0;
  // The part was repaired from the storage list.
  bool isRepaired = false;
};
