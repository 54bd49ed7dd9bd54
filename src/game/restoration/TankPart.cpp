#include "game/restoration/TankPart.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/player/PlayerController.h"
#include "game/restoration/TankManager.h"
#include "game/shell/SoundController.h"
#include "game/ui/TutorialManager.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"
#include "platform/painting/CoverageCounterComponent.h"

namespace game {

namespace {

// Tutorial step reported when a part starts to come off its tank.
constexpr int kTutorialStepDisassembly = 4;

}  // namespace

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
  player = PlayerController::instance.get();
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
  if (auto* ui = UIController::instance.get()) {
    ui->DisplayHoverObjectName(partProperties.partName, true);
    ui->OnChangeInteraction(0, true);
  }
  if (auto* outline = OwnOutline()) outline->setEnabled(true);
}

void TankPart::OnInteract() {
  PerformCurrentTask();
  if (currentTaskIndex >= TaskCount()) {
    ShowMessage("completed for part: " + partProperties.partName);
    currentState = TaskState::Completed;
    allTasksCompleted = true;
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
  const PlayerController* holder = Player();
  const ToolType tool = holder ? holder->CurrentTool() : ToolType::None;
  const bool matches = TaskOf(tool) == task;
  switch (task) {
    case TaskState::Disassembling:
      if (!CheckPreRequisites()) {
        ShowMessage("Pre-requisite parts need to be disassembled first.");
      } else if (matches) {
        currentState = task;
        StartDisassembling();
      } else {
        ShowMessage("Player needs Disassembly Mode to perform this task.");
      }
      break;
    case TaskState::Assembling:
      if (matches) {
        currentState = task;
        StartAssembling();
      } else if (isReapiredFlag) {
        ShowMessage("Player needs Assembly Mode to perform this task.");
      }
      break;
    case TaskState::Sanding:
      // The sander's spray does the work.
      if (matches) {
        currentState = task;
      } else {
        ShowMessage("Player needs Sanding Tool to perform this task.");
      }
      break;
    case TaskState::Painting:
      // The painting gun's spray does the work.
      if (matches) {
        currentState = task;
      } else {
        ShowMessage("Player needs Painting Gun to perform this task.");
      }
      break;
    case TaskState::Replacement:
      if (matches) {
        currentState = task;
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
  if (auto* manager = TankManager::instance.get()) {
    if (auto* sound = SoundController::instance.get())
      sound->OnPlayInteractionSound(manager->taskCompleteSound);
  }
  currentState = TaskState::Completed;
  allTasksCompleted = true;
  SetColliderEnabled(false);
}

void TankPart::OnTaskComplete() {
  if (currentTaskIndex < 0 || currentTaskIndex >= TaskCount()) return;
  switch (partProperties.Tasks[currentTaskIndex]) {
    case TaskState::Disassembling:
      disassemblingCompleted = true;
      break;
    case TaskState::Assembling:
      SetAnimatorEnabled(false);
      assemblingCompleted = true;
      break;
    case TaskState::Sanding:
      sandingCompleted = true;
      break;
    case TaskState::Painting:
      paintingCompleted = true;
      break;
    case TaskState::Replacement:
      replacementCompleted = true;
      break;
    default:
      break;
  }
  ++currentTaskIndex;
  PerformNextTask();
}

void TankPart::StartDisassembling() {
  SetAnimatorEnabled(true);
  if (auto* manager = TankManager::instance.get()) manager->AddToDictionary(*this);
  if (auto* ui = UIController::instance.get()) ui->DisplayTankPart(*this);
  engine().log().Info("Disassembling " + partProperties.partName);
  if (auto* tutorial = TutorialManager::instance.get())
    tutorial->OnCompleteTutorialTask(kTutorialStepDisassembly);
  Invoke("OnTaskComplete", 0);
  Invoke("TurnOffTankPart", 0.5);
}

void TankPart::StartAssembling() {
  engine().log().Info("Assembling " + partProperties.partName);
  if (!anim) anim = GetComponent<engine::Animator>();
  if (anim) anim->SetTrigger("Assembly");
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
  const int k = currentTaskIndex;
  if (isPartFirstTaskIsDisasmbling()) {
    disassemblingCompleted = k > 0;
    assemblingCompleted = k > 1;
    sandingCompleted = k > 2;
    paintingCompleted = k > 3;
    replacementCompleted = k > 4;
  } else {
    sandingCompleted = k > 0;
    paintingCompleted = k > 1;
    isSandingCompleteforLoop = false;
    isPaintingCompleteforLoop = false;
  }
  allTasksCompleted = k == TaskCount();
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
  if (disassemblingCompleted && !assemblingCompleted) {
    SetAnimatorEnabled(true);
    if (anim) anim->SetTrigger("Assembly");
  }
}

void TankPart::LoadMaterial() {
  const int looks = static_cast<int>(partProperties.partMaterial.size());
  if (sandingCompleted) {
    PutLook(looks - 2);
    rust = true;
    isSandingCompleteforLoop = true;
  }
  if (paintingCompleted || assemblingCompleted) SetColliderEnabled(false);
  if (isReapiredFlag || paintingCompleted) PutLook(looks - 1);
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
  isSandingCompleteforLoop = false;
  isPaintingCompleteforLoop = false;
  rust = false;
  paint = false;
}

bool TankPart::CheckPreRequisites() const {
  // How a prerequisite should be judged (by name, by disassembly state) is not
  // decided yet, so the names in PreRequisiteParts block nothing.
  return true;
}

// --- lookups and helpers ---

PlayerController* TankPart::Player() {
  // The player controller names itself the instance in its own first run, which may come after
  // this part's in the same frame.
  if (!player) {
    player = PlayerController::instance ? PlayerController::instance.get()
                                        : engine().FindObjectOfType<PlayerController>();
  }
  return player.get();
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
  if (auto* ui = UIController::instance.get()) ui->DisplayInstructions(text);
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
