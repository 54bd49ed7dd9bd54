#include "game/restoration/TankPart.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/persistence/PlayerDataManager.h"
#include "game/restoration/Cash.h"
#include "game/restoration/RestorationEvents.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/ToolHolder.h"
#include "platform/outline/Outline.h"
#include "platform/painting/CoverageCounterComponent.h"

namespace game {

const engine::InvokeTable& TankPart::invokeTable() const {
  static const auto table = engine::InvokeTable::Of<TankPart>({
      {"OnTaskComplete", &TankPart::OnTaskComplete},
      {"TurnOffTankPart", &TankPart::TurnOffTankPart},
  });
  return table;
}

void TankPart::Start() {
  // The scene's single instances, when they are known already: a workshop holds hundreds of
  // parts and a scene search for each of them would dominate the workshop start.
  tankManager = TankManager::instance ? TankManager::instance.get()
                                      : engine().FindObjectOfType<TankManager>();
  player = Events().toolHolder.get();
  anim = GetComponent<engine::Animator>();
  partProperties.partName = gameObject().name();
  if (transform().childCount() > 0) {
    channelCounter = transform()
                         .GetChild(0)
                         ->gameObject()
                         .GetComponent<platform::painting::CoverageCounterComponent>();
    if (channelCounter) counters.push_back(channelCounter);
  }
  SyncSurfaceStage();
  if (IsDamaged) ReplacePart();
}

void TankPart::InitializePart() {
  InitializeTaskCompletionFlags();
  AddingPartToUI();
  LoadMaterial();
}

// --- the interactable contract ---

void TankPart::OnHoverItems() {
  Events().interactableHovered.Emit(partProperties.partName);
  if (auto* outline = OwnOutline()) outline->setEnabled(true);
}

void TankPart::OnInteract() {
  PerformCurrentTask();
  if (currentTaskIndex >= TaskCount()) {
    ShowMessage("completed for part: " + partProperties.partName);
    MarkStarted(TaskCount());
  }
}

void TankPart::TurnOffOutline() {
  if (auto* own = OwnOutline(); own && own->enabled()) {
    own->setEnabled(false);
    return;
  }
  const engine::Transform* parent = transform().parent();
  if (!parent) return;
  if (auto* above = parent->gameObject().GetComponentInParent<platform::outline::Outline>();
      above && above->enabled()) {
    above->setEnabled(false);
  }
}

// --- the task machine ---

void TankPart::PerformCurrentTask() {
  if (currentTaskIndex < 0 || currentTaskIndex >= TaskCount()) return;
  const TaskState task = partProperties.Tasks[currentTaskIndex];
  engine().log().Info("Performing " + ToString(task) + " on part: " + partProperties.partName);
  const ToolHolder* holder = Player();
  const ToolType tool = holder ? holder->CurrentTool() : ToolType::None;
  const bool matches = TaskOf(tool) == task;
  switch (task) {
    case TaskState::Disassembling:
      if (!CheckPreRequisites()) {
        ShowMessage("Pre-requisite parts need to be disassembled first.");
      } else if (matches) {
        MarkStarted(currentTaskIndex);
        StartDisassembling();
      } else {
        ShowMessage("Player needs Disassembly Mode to perform this task.");
      }
      break;
    case TaskState::Assembling:
      if (matches) {
        MarkStarted(currentTaskIndex);
        StartAssembling();
      } else if (isReapiredFlag) {
        ShowMessage("Player needs Assembly Mode to perform this task.");
      }
      break;
    case TaskState::Sanding:
      // The sander's spray does the work.
      if (matches) {
        MarkStarted(currentTaskIndex);
      } else {
        ShowMessage("Player needs Sanding Tool to perform this task.");
      }
      break;
    case TaskState::Painting:
      // The painting gun's spray does the work.
      if (matches) {
        MarkStarted(currentTaskIndex);
      } else {
        ShowMessage("Player needs Painting Gun to perform this task.");
      }
      break;
    case TaskState::Replacement:
      if (matches) {
        MarkStarted(currentTaskIndex);
        ReplacePart();
      } else {
        ShowMessage("Player needs Replacement Tool to perform this task.");
      }
      break;
    default:
      break;
  }
}

void TankPart::PerformNextTask() {
  if (currentTaskIndex < TaskCount()) {
    PerformCurrentTask();
    return;
  }
  ShowMessage("Task completed for part: " + partProperties.partName);
  if (auto* manager = TankManager::instance.get())
    Events().soundToPlay.Emit(manager->taskCompleteSound);
  MarkStarted(TaskCount());
  SetColliderEnabled(false);
  Events().partFinished.Emit(*this);
}

void TankPart::OnTaskComplete() {
  if (currentTaskIndex < 0 || currentTaskIndex >= TaskCount()) return;
  const TaskState finished = partProperties.Tasks[currentTaskIndex];
  if (finished == TaskState::Assembling) SetAnimatorEnabled(false);
  ++currentTaskIndex;
  Events().taskFinished.Emit(*this, finished);
  PerformNextTask();
}

void TankPart::StartDisassembling() {
  SetAnimatorEnabled(true);
  if (auto* manager = TankManager::instance.get()) manager->AddToDictionary(*this);
  engine().log().Info("Disassembling " + partProperties.partName);
  // The storage entry and the tutorial's step follow from this.
  Events().partTakenOff.Emit(*this);
  Invoke("OnTaskComplete", 0);
  Invoke("TurnOffTankPart", 0.5);
}

void TankPart::StartAssembling() {
  engine().log().Info("Assembling " + partProperties.partName);
  if (!anim) anim = GetComponent<engine::Animator>();
  if (anim) anim->SetTrigger("Assembly");
  Events().partPutBack.Emit(*this);
  Invoke("OnTaskComplete", 0.45);
}

void TankPart::ReplacePart() {
  engine().log().Info("Replacing " + partProperties.partName);
  Invoke("OnTaskComplete", 2);
}

void TankPart::StartPainting() {
  engine().log().Info("Painting " + partProperties.partName);
  Invoke("OnTaskComplete", 0);
}

void TankPart::StartSanding() {
  engine().log().Info("Sanding " + partProperties.partName);
}

// --- rebuilding from saved progress ---

void TankPart::InitializeTaskCompletionFlags() {
  // A surface part's finished watchers are forgotten; a started one still counts as started.
  if (!isPartFirstTaskIsDisasmbling()) {
    if (sandingWatch == WatchStage::Finished) sandingWatch = WatchStage::Watching;
    if (paintingWatch == WatchStage::Finished) paintingWatch = WatchStage::Watching;
  }
}

TaskState TankPart::CurrentState() const {
  if (startedTaskIndex < 0) return TaskState::None;
  if (startedTaskIndex >= TaskCount()) return TaskState::Completed;
  return partProperties.Tasks[startedTaskIndex];
}

void TankPart::RepairFromStorage() {
  const std::int32_t price = partProperties.partAmount;
  const bool charged = ChangeCash(engine(), -price, CashReason::RepairCharged);
  isReapiredFlag = true;
  // The charge is on file first, then at once the tank's progress with the part repaired: a
  // repaired part is never on file without its charge, and a restart does not ask to pay again.
  if (charged) {
    // Committed with the charge, in the same settings flush: a kill before the tank's own save
    // still finds the repair paid for at the next start.
    engine().settings().SetInt(RepairPaidKey(partProperties.partID), 1);
    PlayerDataManager::instance->SavePlayerData();
    if (TankManager* manager = TankManager::instance.get(); manager && manager->currentActiveTank)
      manager->currentActiveTank->SaveData();
  }
  if (charged) Events().repairCharged.Emit(*this, price);
}

bool TankPart::Passed(TaskState task) const {
  const auto& tasks = partProperties.Tasks;
  const int done = std::clamp(currentTaskIndex, 0, TaskCount());
  return std::find(tasks.begin(), tasks.begin() + done, task) != tasks.begin() + done;
}

void TankPart::AddingPartToUI() {
  if (!isPartFirstTaskIsDisasmbling()) return;
  if (currentTaskIndex == 1 && !isReapiredFlag) {
    if (auto* manager = TankManager::instance.get()) manager->AddToDictionary(*this);
    gameObject().SetActive(false);
    SetAnimatorEnabled(true);
  } else if (isReapiredFlag) {
    gameObject().SetActive(true);
    SetAnimationInstart();
  }
}

void TankPart::SetAnimationInstart() {
  if (disassemblingCompleted() && !assemblingCompleted()) {
    SetAnimatorEnabled(true);
    if (anim) anim->SetTrigger("Assembly");
  }
}

void TankPart::LoadMaterial() {
  const int looks = static_cast<int>(partProperties.partMaterial.size());
  if (sandingCompleted()) {
    PutLook(looks - 2);
    sandingWatch = WatchStage::Finished;
  }
  // Only a part with no task left stops being targetable: a part put back or painted may still
  // wait for sanding, painting or a replacement, and the view ray must find it for that work.
  if (allTasksCompleted()) SetColliderEnabled(false);
  if (isReapiredFlag || paintingCompleted()) PutLook(looks - 1);
  SyncSurfaceStage();
}

void TankPart::ApplyMaterial(int _index) {
  PutLook(_index);
}

void TankPart::TurnOffTankPart() {
  gameObject().SetActive(false);
}

void TankPart::DisableTankPartThatDisassemble() {
  if (isPartFirstTaskIsDisasmbling() && currentTaskIndex == 1) gameObject().SetActive(false);
}

bool TankPart::isPartFirstTaskIsDisasmbling() const {
  return !partProperties.Tasks.empty() && partProperties.Tasks[0] == TaskState::Disassembling;
}

void TankPart::ResetBools() {
  sandingWatch = WatchStage::Idle;
  paintingWatch = WatchStage::Idle;
}

bool TankPart::CheckPreRequisites() const {
  // How a prerequisite should be judged (by name, by disassembly state) is not
  // decided yet, so the names in PreRequisiteParts block nothing.
  return true;
}

// --- lookups and helpers ---

ToolHolder* TankPart::Player() {
  // The player controller names itself the tool holder in its own first run, which may come
  // after this part's in the same frame.
  if (!player) {
    const engine::Ref<ToolHolder>& holder = Events().toolHolder;
    player = holder ? holder.get() : engine().FindObjectOfType<ToolHolder>();
  }
  return player.get();
}

RestorationEvents& TankPart::Events() const {
  return engine().Get<RestorationEvents>();
}

engine::Collider* TankPart::FirstCollider() const {
  // Also while the part is inactive: restored progress must reach the collider
  // of a part whose tank is no longer in the workshop.
  return GetComponentInChildren<engine::Collider>(true);
}

platform::outline::Outline* TankPart::OwnOutline() const {
  return GetComponent<platform::outline::Outline>();
}

engine::Renderer* TankPart::MeshRenderer() const {
  if (transform().childCount() == 0) return nullptr;
  return transform().GetChild(0)->gameObject().GetComponent<engine::Renderer>();
}

void TankPart::ShowMessage(const std::string& text) const {
  Events().messageToShow.Emit(text);
}

void TankPart::SetAnimatorEnabled(bool enabled) {
  // A part whose first run has not come yet still has its animator.
  if (!anim) anim = GetComponent<engine::Animator>();
  if (anim) anim->setEnabled(enabled);
}

void TankPart::SetColliderEnabled(bool enabled) const {
  if (auto* collider = FirstCollider()) collider->setEnabled(enabled);
}

void TankPart::PutLook(int index) {
  const auto& looks = partProperties.partMaterial;
  if (index < 0 || index >= static_cast<int>(looks.size())) {
    engine().log().Warning("Part " + partProperties.partName + " has no material " +
                           std::to_string(index) + " (it has " + std::to_string(looks.size()) +
                           ")");
    return;
  }
  engine::Renderer* renderer = MeshRenderer();
  if (!renderer) {
    engine().log().Warning("Part " + partProperties.partName + " has no mesh renderer");
    return;
  }
  renderer->setSharedMaterial(looks[index]);
}

}  // namespace game
