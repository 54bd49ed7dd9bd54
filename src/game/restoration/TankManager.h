#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "game/restoration/Event.h"

namespace engine {
class AudioClip;
}

namespace game {

class RestorationEvents;
class Tank;
class TankPart;

// The workshop's registry of tanks: which tank the current order is for, which one stands in
// the workshop, and which parts are off their tank waiting in storage. Initialises every tank at
// workshop start (restoring the tank of an accepted, undelivered order), answers whether the
// tank in the workshop is finished, points out the unfinished parts, and delivers the tank.
class TankManager : public engine::Behaviour {
 public:
  // The scene's single tank manager; a later copy destroys its own object.
  static engine::Ref<TankManager> instance;

  // A tank's index here is its order number in the stored settings and the mail panel.
  std::vector<engine::Ref<Tank>> TotalTanks;
  // Parts off their tank, by partID, in registration order (the storage list follows it).
  std::vector<std::pair<std::int32_t, engine::Ref<TankPart>>> tankPartsById;
  // The tank most recently brought in; not cleared when a tank leaves.
  engine::Ref<Tank> currentActiveTank;
  bool tankIsSpawned = false;
  // tankID of the tank in the workshop, 0 when none.
  std::int32_t spawnedTankId = 0;
  // Index into TotalTanks of the current order's tank; -1 for none.
  std::int32_t randomGenerateNumber = -1;
  std::shared_ptr<engine::AudioClip> taskCompleteSound;
  // Takes the third place of TotalTanks after a delivery.
  engine::Ref<Tank> PaintableTank;

  void Awake() override;
  const engine::InvokeTable& invokeTable() const override;

  // The multi-frame initialisation of every tank; run on this component at workshop start.
  engine::Routine InitilizeTank();
  void InitlizeTankForGameController();

  void ActiveTank(bool _enable, int _index);
  void IsInProceesTank(int _index, bool _enable);

  void AddToDictionary(TankPart& part);
  void RemoveFromDictionary(std::int32_t partID);
  // The registered part under `partID`, or null.
  TankPart* RegisteredPart(std::int32_t partID) const;

  bool AreAllTasksCompleted();
  // Outlines every unfinished part of the tank in the workshop for 2 seconds.
  void checkAfterEveryPart();
  void TurnOffOutline();
  void ResetTankParts();
  void DeliverTank();

  // The stored-settings key of a tank's in-process mark.
  static std::string ProcessKey(int index) { return "process" + std::to_string(index); }
  // The stored-settings key that is 1 while the order 2 in process is for the PaintableTank.
  static constexpr const char* kPaintableSlotKey = "paintableTank";

 private:
  bool IsTankIndex(int index) const {
    return index >= 0 && index < static_cast<int>(TotalTanks.size());
  }
  void ShowMessage(const std::string& text) const;
  RestorationEvents& Events() const;
  // Puts PaintableTank into the third place of TotalTanks; false (with a warning when there is
  // no PaintableTank) when the list has no live third tank.
  bool PutPaintableTankInItsSlot();
  // The index of the tank that the initialisation brings back (the stored order's tank, in
  // process), or -1.
  int OrderedTankInProcess() const;
  // Announces the tank in the workshop as ready when `part` finished its last.
  void OnPartFinished(const TankPart& part);
  // Forgets the registrations of a tank's parts (they are back on their delivered tank).
  void UnregisterPartsOf(const Tank& tank);

  Subscription partFinished_;
};

}  // namespace game
