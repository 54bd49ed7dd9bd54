#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "game/restoration/TankPartCategory.h"
#include "game/restoration/TaskState.h"

namespace game {

// A part's description, filled in by the level designer and owned by the part's TankPart.
struct TankPartProperties {
  // Key in the tank manager's registry of parts that are off their tank.
  std::int32_t partID = 0;
  // Replaced by the part's scene-object name when the part first runs.
  std::string partName = "name";
  // The first picture is shown on the part's storage entry.
  std::vector<std::shared_ptr<engine::Sprite>> partImage;
  // Price of a repair from the storage list.
  std::int32_t partAmount = 100;
  // Looks by index: 0 worn, 2 cleaned, 3 painted (index 1 is not read).
  std::vector<engine::MaterialPtr> partMaterial;
  std::vector<std::string> PreRequisiteParts;
  TankPartCategory tankPartCategory = TankPartCategory::None;
  // The tasks in the order they are performed; never None or Completed.
  std::vector<TaskState> Tasks;
};

}  // namespace game
