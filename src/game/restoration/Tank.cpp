#include "game/restoration/Tank.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "game/persistence/SerializationManager.h"
#include "game/restoration/SaveableTankProperties.h"
#include "game/restoration/SurfaceCoverageFile.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"

namespace game {

bool Tank::ProgressIsLeftOver() const {
  const TankManager* manager = TankManager::instance.get();
  if (!manager) return false;
  for (std::size_t i = 0; i < manager->TotalTanks.size(); ++i) {
    if (manager->TotalTanks[i].get() != this) continue;
    // Only an order's end says so (its flag stored as 0); no flag at all is no order yet.
    const std::string key = TankManager::ProcessKey(static_cast<int>(i));
    return engine().settings().HasKey(key) && engine().settings().GetInt(key, 1) == 0;
  }
  return false;
}

void Tank::KeepPaidRepairs() {
  for (const engine::Ref<TankPart>& ref : tankParts) {
    TankPart* part = ref.get();
    if (!part || part->isReapiredFlag) continue;
    if (engine().settings().GetInt(TankPart::RepairPaidKey(part->partProperties.partID), 0) != 1)
      continue;
    // The charge was committed, the tank's progress not saved after it: the repair stands.
    engine().log().Warning("Repair of " + part->partProperties.partName +
                           " was paid before the game stopped; it is kept");
    part->isReapiredFlag = true;
  }
}

void Tank::LoadTankPartProperties() {
  auto loaded =
      SerializationManager::Load<std::vector<SaveableTankProperties>>(engine(), SaveFileName());
  if (!loaded) {
    KeepPaidRepairs();
    return;
  }
  const std::vector<SaveableTankProperties>& records = *loaded;
  // A delivery commits the order's end before the tank's progress file goes: a kill between the
  // two leaves the delivered tank's repaired parts on file, which the next order for it must not
  // start from (only a tank in process has repaired parts).
  const auto repaired = [](const SaveableTankProperties& r) { return r.isRepaired; };
  if (std::any_of(records.begin(), records.end(), repaired) && ProgressIsLeftOver()) {
    engine().log().Warning("Progress of " + tankName +
                           " is left over from a delivered order; it is removed");
    DeleteData();
    return;
  }
  for (std::size_t i = 0; i < tankParts.size(); ++i) {
    if (i >= records.size()) {
      engine().log().Info("Invalid Saving!");
      break;
    }
    TankPart* part = tankParts[i].get();
    if (!part) continue;
    const SaveableTankProperties& record = records[i];
    const auto taskCount = static_cast<std::int32_t>(part->partProperties.Tasks.size());
    if (record.currentTaskIndex < 0 || record.currentTaskIndex > taskCount) {
      // A record that cannot belong to this part; the part keeps its scene
      // values.
      engine().log().Warning("Saved task index " + std::to_string(record.currentTaskIndex) +
                             " of part " + std::to_string(i) + " of " + tankName +
                             " is out of range; part left as it is");
      continue;
    }
    part->currentTaskIndex = record.currentTaskIndex;
    part->isReapiredFlag = record.isRepaired;
  }
  KeepPaidRepairs();
  engine().log().Info("Tank part properties loaded.");
  SurfaceCoverageFile::Load(*this);
}

engine::Routine Tank::InitializeParts() {
  int done = 0;
  for (std::size_t i = 0; i < tankParts.size(); ++i) {
    if (TankPart* part = tankParts[i].get()) part->InitializePart();
    ++done;
    if (done % kPartsPerFrame == 0 && i + 1 < tankParts.size()) co_await engine::NextFrame{};
  }
}

void Tank::InitlizePartsInCourtine() {
  StartCoroutine(InitializeParts());
}

void Tank::SaveData() {
  std::vector<SaveableTankProperties> saveData;
  saveData.reserve(tankParts.size());
  for (const engine::Ref<TankPart>& ref : tankParts) {
    SaveableTankProperties record;
    if (const TankPart* part = ref.get()) {
      record.currentTaskIndex = part->currentTaskIndex;
      record.isRepaired = part->isReapiredFlag;
    }
    saveData.push_back(record);
  }
  SerializationManager::Save(engine(), saveData, SaveFileName());
  SurfaceCoverageFile::Save(*this);
}

void Tank::saveDataOnPause() {
  SaveData();
}

void Tank::DeleteData() {
  SerializationManager::DeleteFile(engine(), SaveFileName());
  SurfaceCoverageFile::Delete(*this);
}

void Tank::OnApplicationPause(bool paused) {
  if (paused) SaveData();
}

void Tank::OnApplicationQuit() {
  SaveData();
}

}  // namespace game
