#include "game/restoration/TankManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/ads/AdsMediationManager.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/restoration/Cash.h"
#include "game/restoration/RestorationEvents.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankPart.h"
#include "platform/outline/Outline.h"

namespace game {

engine::Ref<TankManager> TankManager::instance;

namespace {

constexpr double kOutlineSeconds = 2.0;

}  // namespace

const engine::InvokeTable& TankManager::invokeTable() const {
  static const auto table =
      engine::InvokeTable::Of<TankManager>({{"TurnOffOutline", &TankManager::TurnOffOutline}});
  return table;
}

void TankManager::Awake() {
  if (!instance) {
    instance = this;
  } else if (instance.get() != this) {
    engine().Destroy(&gameObject());
  }
  tankPartsById.clear();
  randomGenerateNumber = engine().settings().GetInt("randomNumber", randomGenerateNumber);
  if (instance.get() == this) {
    partFinished_ =
        Events().partFinished.Subscribe([this](TankPart& part) { OnPartFinished(part); });
    // An accepted, undelivered order for the PaintableTank comes back as the PaintableTank, with
    // its reward and progress file. Otherwise every visit starts with the scene's own tanks, and
    // order 2 becomes the PaintableTank again at the visit's first delivery.
    if (engine().settings().GetInt(kPaintableSlotKey, 0) == 1 &&
        engine().settings().GetInt(ProcessKey(2), 0) == 1)
      PutPaintableTankInItsSlot();
  }
}

bool TankManager::PutPaintableTankInItsSlot() {
  if (TotalTanks.size() < 3 || !TotalTanks[2]) return false;
  if (!PaintableTank) {
    engine().log().Warning("No PaintableTank is set; order 2 keeps its tank");
    return false;
  }
  TotalTanks[2] = PaintableTank;
  return true;
}

RestorationEvents& TankManager::Events() const {
  return engine().Get<RestorationEvents>();
}

void TankManager::OnPartFinished(const TankPart& part) {
  Tank* tank = currentActiveTank.get();
  if (!tank || !tankIsSpawned) return;
  const auto& parts = tank->tankParts;
  const auto isPart = [&part](const engine::Ref<TankPart>& p) { return p.get() == &part; };
  if (std::none_of(parts.begin(), parts.end(), isPart)) return;
  const bool ready = std::all_of(parts.begin(), parts.end(), [](const engine::Ref<TankPart>& p) {
    return !p || p->allTasksCompleted();
  });
  if (ready) Events().tankReady.Emit(*tank);
}

engine::Routine TankManager::InitilizeTank() {
  // Only the tank of an accepted, undelivered order is brought in for the first frame, so only
  // its parts run their first-run steps before they are initialised. The parts of the other
  // tanks first run when their tank is brought in: a damaged part of a tank that is not in the
  // workshop must not replace itself (and announce it) at every workshop start. Initialising a
  // part needs nothing of its first run.
  if (const int ordered = OrderedTankInProcess(); ordered >= 0) ActiveTank(true, ordered);
  co_await engine::NextFrame{};

  for (const engine::Ref<Tank>& tank : TotalTanks) {
    if (tank) tank->StartCoroutine(tank->InitializeParts());
  }
  co_await engine::NextFrame{};

  for (int i = 0; i < static_cast<int>(TotalTanks.size()); ++i) ActiveTank(false, i);
  co_await engine::NextFrame{};

  auto& settings = engine().settings();
  for (int i = 0; i < static_cast<int>(TotalTanks.size()); ++i) {
    if (TotalTanks[i]) TotalTanks[i]->isinProcessing = settings.GetInt(ProcessKey(i), 0) == 1;
  }

  if (randomGenerateNumber != -1) {
    if (!IsTankIndex(randomGenerateNumber)) {
      engine().log().Warning("Stored order tank " + std::to_string(randomGenerateNumber) +
                             " is not a tank of the workshop; no tank restored");
    } else if (TotalTanks[randomGenerateNumber] &&
               TotalTanks[randomGenerateNumber]->isinProcessing) {
      const int n = settings.GetInt("randomNumber", randomGenerateNumber);
      if (IsTankIndex(n)) {
        ActiveTank(true, n);
      } else {
        engine().log().Warning("Stored order tank " + std::to_string(n) +
                               " is not a tank of the workshop; no tank restored");
      }
    }
  }

  Events().storageRestored.Emit();
}

int TankManager::OrderedTankInProcess() const {
  auto& settings = engine().settings();
  if (!IsTankIndex(randomGenerateNumber) || !TotalTanks[randomGenerateNumber]) return -1;
  if (settings.GetInt(ProcessKey(randomGenerateNumber), 0) != 1) return -1;
  const int n = settings.GetInt("randomNumber", randomGenerateNumber);
  return IsTankIndex(n) && TotalTanks[n] ? n : -1;
}

void TankManager::InitlizeTankForGameController() {
  StartCoroutine(InitilizeTank());
}

void TankManager::ActiveTank(bool _enable, int _index) {
  if (!IsTankIndex(_index) || !TotalTanks[_index]) {
    engine().log().Error("ActiveTank: no tank at index " + std::to_string(_index));
    return;
  }
  Tank& tank = *TotalTanks[_index];
  tank.gameObject().SetActive(_enable);
  if (_enable) {
    tankIsSpawned = true;
    currentActiveTank = &tank;
    spawnedTankId = tank.tankID;
  } else {
    tankIsSpawned = false;
    spawnedTankId = 0;
  }
}

void TankManager::IsInProceesTank(int _index, bool _enable) {
  if (!IsTankIndex(_index) || !TotalTanks[_index]) {
    engine().log().Error("IsInProceesTank: no tank at index " + std::to_string(_index));
    return;
  }
  TotalTanks[_index]->isinProcessing = _enable;
  // Which tank an order 2 in process is for goes into the same flush as its mark.
  if (_index == 2 && _enable)
    engine().settings().SetInt(kPaintableSlotKey,
                               PaintableTank && TotalTanks[2] == PaintableTank ? 1 : 0);
  engine().settings().SetInt(ProcessKey(_index), _enable ? 1 : 0);
  engine().settings().Save();
}

void TankManager::AddToDictionary(TankPart& part) {
  const std::int32_t id = part.partProperties.partID;
  if (RegisteredPart(id)) {
    engine().log().Warning("Trying to add duplicate part ID: " + std::to_string(id));
    return;
  }
  tankPartsById.emplace_back(id, &part);
}

void TankManager::RemoveFromDictionary(std::int32_t partID) {
  auto it = std::find_if(tankPartsById.begin(), tankPartsById.end(),
                         [partID](const auto& entry) { return entry.first == partID; });
  if (it == tankPartsById.end()) {
    engine().log().Warning("Part ID not found: " + std::to_string(partID));
    return;
  }
  tankPartsById.erase(it);
}

TankPart* TankManager::RegisteredPart(std::int32_t partID) const {
  for (const auto& [id, part] : tankPartsById) {
    if (id == partID) return part.get();
  }
  return nullptr;
}

bool TankManager::AreAllTasksCompleted() {
  if (!currentActiveTank) {
    engine().log().Warning("No active tank found.");
    return false;
  }
  for (const engine::Ref<TankPart>& part : currentActiveTank->tankParts) {
    if (part && !part->allTasksCompleted()) return false;
  }
  return true;
}

void TankManager::checkAfterEveryPart() {
  if (!tankIsSpawned || !currentActiveTank) {
    ShowMessage("No Tank is in workshop");
    return;
  }
  bool anyUnfinished = false;
  for (const engine::Ref<TankPart>& part : currentActiveTank->tankParts) {
    if (!part || part->allTasksCompleted()) continue;
    anyUnfinished = true;
    if (auto* outline = part->OwnOutline()) outline->setEnabled(true);
    // Where on the part: the overlay tinted where its sanding or painting has work left.
    part->ShowWorkLeft(true);
    Invoke("TurnOffOutline", kOutlineSeconds);
  }
  if (!anyUnfinished) ShowMessage("Tank is ready you can deliver it!");
}

void TankManager::TurnOffOutline() {
  if (!currentActiveTank) return;
  for (const engine::Ref<TankPart>& part : currentActiveTank->tankParts) {
    if (!part) continue;
    if (auto* outline = part->OwnOutline()) outline->setEnabled(false);
    part->ShowWorkLeft(false);
  }
}

void TankManager::ResetTankParts() {
  if (!currentActiveTank) return;
  for (const engine::Ref<TankPart>& ref : currentActiveTank->tankParts) {
    TankPart* part = ref.get();
    if (!part) continue;
    part->currentTaskIndex = 0;
    part->isReapiredFlag = false;
    engine().settings().DeleteKey(TankPart::RepairPaidKey(part->partProperties.partID));
    part->InitializeTaskCompletionFlags();
    if (auto* collider = part->FirstCollider()) collider->setEnabled(true);
    part->ApplyMaterial(0);
    part->ResetBools();
    part->ResetSurface();
  }
}

void TankManager::DeliverTank() {
  const int n = randomGenerateNumber;
  if (!IsTankIndex(n) || !TotalTanks[n]) {
    engine().log().Error("DeliverTank: the current order's tank " + std::to_string(n) +
                         " is not a tank of the workshop; nothing delivered");
    return;
  }
  Tank& delivered = *TotalTanks[n];

  ResetTankParts();
  // The reset parts are back on their tank; a later order for it registers them
  // afresh.
  if (currentActiveTank) UnregisterPartsOf(*currentActiveTank);
  tankIsSpawned = false;
  ShowMessage("Tank Delivered");
  delivered.gameObject().SetActive(false);

  PlayerDataManager* data = PlayerDataManager::instance.get();
  if (ChangeCash(engine(), delivered.missionReward, CashReason::OrderDelivered)) {
    data->StageCashOnFile();
    Events().orderDelivered.Emit(delivered, delivered.missionReward);
  } else {
    engine().log().Error("DeliverTank: no player data; the reward of " +
                         std::to_string(delivered.missionReward) + " was not paid");
  }

  // The settings flush of the order's end also commits the reward's cash, so a kill at any
  // instant leaves the order in process and unpaid or done and paid (the player record follows,
  // and is mended from the commit at the next start if it does not). The tank's progress goes
  // last: gone before the commit, a kill would leave an order in process with its work lost.
  IsInProceesTank(n, false);
  if (data) data->SavePlayerData();
  delivered.DeleteData();
  engine().settings().Save();

  if (PutPaintableTankInItsSlot()) engine().log().Info("Changed");

  if (auto* ads = AdsMediation::AdsMediationManager::instance.get()) ads->ShowInterstitial();
}

void TankManager::ShowMessage(const std::string& text) const {
  Events().messageToShow.Emit(text);
}

void TankManager::UnregisterPartsOf(const Tank& tank) {
  std::erase_if(tankPartsById, [&tank](const auto& entry) {
    const TankPart* part = entry.second.get();
    if (!part) return true;
    return std::any_of(tank.tankParts.begin(), tank.tankParts.end(),
                       [part](const engine::Ref<TankPart>& p) { return p.get() == part; });
  });
}

}  // namespace game
