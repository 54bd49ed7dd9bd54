#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
class GameObject;
}

namespace game {

class TankPart;

// One restorable tank of the workshop: the order it stands for (name, mail, text, reward), its
// parts, and the persistence of their progress in one save file per tank.
class Tank : public engine::Behaviour {
 public:
  // Parts initialised per frame by InitializeParts.
  static constexpr int kPartsPerFrame = 21;

  // Shown on the order mail; the stem of the save file's name; unique among the tanks.
  std::string tankName;
  std::int32_t tankID = 0;
  // Builds the order mail that the mail panel shows for this tank.
  std::function<engine::GameObject*(engine::Engine&)> mailPrefab;
  std::string taskDetails;
  std::int32_t missionReward = 0;
  // The order was accepted and not yet delivered (mirrored in the stored settings).
  bool isinProcessing = false;
  // The order of this list is the order of the records in the save file.
  std::vector<engine::Ref<TankPart>> tankParts;

  // Copies saved progress (task index and repaired flag) into the parts.
  void LoadTankPartProperties();
  // Whether this tank's last order was delivered (its flag stored as not in process): saved
  // progress would be the delivered one's.
  bool ProgressIsLeftOver() const;
  // Marks repaired the parts whose repair the stored settings say was paid for.
  void KeepPaidRepairs();
  // Initialises the parts, kPartsPerFrame per frame; run on this tank.
  engine::Routine InitializeParts();
  void InitlizePartsInCourtine();
  void SaveData();
  void saveDataOnPause();
  void DeleteData();

  std::string SaveFileName() const { return tankName + "_PartsSaveData"; }

  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
};

}  // namespace game
