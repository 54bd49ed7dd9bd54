#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>

#include "nrbf/StoredFields.h"

namespace game {

// The persisted progress of one part; everything else of a part is rebuilt from these two.
struct SaveableTankProperties {
  // Index of the next task; equal to the task count when all tasks are done.
  std::int32_t currentTaskIndex = 0;
  // The part was repaired from the storage list.
  bool isRepaired = false;

  // How the record is written into a tank's save file.
  static constexpr std::string_view kStoredName = "Tankworks.SaveableTankProperties";
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"currentTaskIndex", &SaveableTankProperties::currentTaskIndex},
                      nrbf::Field{"isRepaired", &SaveableTankProperties::isRepaired}};
  }
};

}  // namespace game
