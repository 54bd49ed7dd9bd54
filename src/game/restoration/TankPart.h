#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/render/Texture2D.h"
#include "game/restoration/InteractableObjects.h"
#include "game/restoration/TankPartProperties.h"
#include "game/restoration/TaskState.h"
#include "game/restoration/ToolType.h"

namespace engine {
class Animator;
class Collider;
class Renderer;
}  // namespace engine
namespace platform::outline {
class Outline;
}
namespace platform::painting {
class CoverageCounterComponent;
class PaintableTexture;
class PaintableTextureComponent;
}  // namespace platform::painting

namespace game {

class RestorationEvents;
class TankManager;
class ToolHolder;

// A restorable part of a tank: walks the part through its task list, checks the player's tool
// against the current task, and rebuilds the part's flags, looks and visibility from its saved
// progress. Expected layout: the part's object carries this component, an animator (disabled
// until first worked on) and optionally an outline; its first child is the visible mesh with
// the look in material slot 0 and the surface overlay in slot 1.
//
// Two kinds of part follow from the first task: a removable part starts with Disassembling and
// waits in storage between disassembly and assembly; any other is a surface part (Sanding,
// Painting).
class TankPart : public engine::Behaviour, public InteractableObjects {
 public:
  TankPartProperties partProperties;
  // Completes the current task by itself 2 s after the part first runs.
  bool IsDamaged = false;
  // Saved: index into partProperties.Tasks of the next task. The part's whole task position: the
  // completion flags below are views of it.
  std::int32_t currentTaskIndex = 0;
  // Saved: the part was repaired from the storage list.
  bool isReapiredFlag = false;
  engine::Ref<TankManager> tankManager;
  // Whoever holds the player's tool (the player's controller); the tasks check its tool.
  engine::Ref<ToolHolder> player;
  engine::Ref<engine::Animator> anim;

  // Surface treatment (rust removal and painting by spray coverage).
  // The part's coverage counters; the first run appends channelCounter.
  std::vector<engine::Ref<platform::painting::CoverageCounterComponent>> counters;
  // Take the coverage ratio as one minus the counted share.
  bool inverse = false;
  float rustRatio = 0.05f;
  float paintRatio = 0.05f;
  // The counter of the mesh (first child) that the watchers read.
  engine::Ref<platform::painting::CoverageCounterComponent> channelCounter;
  // How far this session's watcher of a surface task has got: none started, one watching the
  // coverage, or the coverage seen finished (the task's completion is then scheduled).
  enum class WatchStage : std::uint8_t { Idle, Watching, Finished };
  WatchStage sandingWatch = WatchStage::Idle;
  WatchStage paintingWatch = WatchStage::Idle;
  // Replaces the overlay's texture once a surface task is finished.
  std::shared_ptr<engine::Texture2D> transparentImage;

  // The task the part is busy with (the entry the player last started in this session), or
  // Completed; None before the first start. Read off the task list, never stored apart from it.
  TaskState CurrentState() const;

  // The watcher flags, views of the watch stages: the rust / paint watcher has finished (or the
  // sanding was restored as finished), and a rust / paint watcher was started, so no second one
  // starts.
  bool isSandingCompleteforLoop() const { return sandingWatch == WatchStage::Finished; }
  bool isPaintingCompleteforLoop() const { return paintingWatch == WatchStage::Finished; }
  bool rust() const { return sandingWatch != WatchStage::Idle; }
  bool paint() const { return paintingWatch != WatchStage::Idle; }

  // Completion flags, views of the task position: a task kind is completed once the position is
  // past it in the part's list.
  bool allTasksCompleted() const { return currentTaskIndex >= TaskCount(); }
  bool disassemblingCompleted() const { return Passed(TaskState::Disassembling); }
  bool assemblingCompleted() const { return Passed(TaskState::Assembling); }
  bool sandingCompleted() const { return Passed(TaskState::Sanding); }
  bool paintingCompleted() const { return Passed(TaskState::Painting); }
  bool replacementCompleted() const { return Passed(TaskState::Replacement); }

  void Start() override;
  const engine::InvokeTable& invokeTable() const override;

  // Rebuilds flags, storage registration, visibility and looks from currentTaskIndex and
  // isReapiredFlag; called once per part by the tank's part initialisation.
  void InitializePart();

  void OnHoverItems() override;
  void OnInteract() override;
  void TurnOffOutline() override;

  void PerformCurrentTask();
  void PerformNextTask();
  void OnTaskComplete();
  void StartDisassembling();
  void StartAssembling();
  void ReplacePart();
  void StartPainting();
  void StartSanding();

  // Rebuilds the surface watchers' stages for a restored position (the completion flags need no
  // rebuilding: they are views of the position).
  void InitializeTaskCompletionFlags();
  // The storage repair finished: its price is charged and the part is marked repaired.
  void RepairFromStorage();
  // Stored-settings key that commits a paid repair together with its charge, until the order's
  // end (its tank's reset) clears it.
  static std::string RepairPaidKey(std::int32_t partID) {
    return "repairPaid" + std::to_string(partID);
  }
  void AddingPartToUI();
  void SetAnimationInstart();
  void LoadMaterial();
  // Puts partProperties.partMaterial[_index] into the first material slot of the mesh.
  void ApplyMaterial(int _index);
  void TurnOffTankPart();
  void DisableTankPartThatDisassemble();
  bool isPartFirstTaskIsDisasmbling() const;
  void ResetBools();
  // Admits every part; the prerequisite names are carried in the data for a later rule.
  bool CheckPreRequisites() const;

  // Surface treatment: the spray of `tool` hit the mesh; starts the matching watcher.
  void Collideing(ToolType tool);
  // The watchers: wake every three frame-durations (logging the ratio) until the coverage
  // counter has called back that the remaining share fell below rustRatio / paintRatio, then
  // swap the look and complete the current task.
  engine::Routine CompleteRustRemoved();
  engine::Routine CompletePaint();
  // Trims the mesh renderer's material list to its first two slots (look and overlay).
  void KeepOnlyFirstTwoMaterials();
  // Makes sure the mesh has a coverage counter linked to its paintable texture.
  void testButton();
  std::vector<engine::Ref<platform::painting::CoverageCounterComponent>>& Counters() {
    return counters;
  }
  // The work on the mesh's mask, for the tank's coverage file: nothing unless the part is busy
  // with its sanding or painting and the mask has been worked out.
  std::optional<std::string> SurfaceWork() const;
  // Puts saved work back onto the mask when it fits the part's task (a rust-stage mask for a
  // part at its sanding, a painting-stage one at its painting); false with `why` otherwise.
  bool RestoreSurfaceWork(std::string_view work, std::string* why);
  // The share of surface work still to do (0..1) as the part's counter measures it, for the
  // task of the tool in hand (the sander's sanding, the gun's painting; for any other tool the
  // current task): 0 once that task is done, nothing when it is not the part's to do now.
  std::optional<float> SurfaceWorkLeft(ToolType tool) const;
  // Makes the share SurfaceWorkLeft reports true from the start: the texels no spray can reach
  // are found and counted as done now rather than at the first spray. For a part whose share is
  // about to be shown.
  void MeasureSurfaceReach();
  // See What's Left: tints the mesh's overlay where the current sanding or painting still has
  // work (a part at another task shows nothing), or takes the tint off again.
  void ShowWorkLeft(bool shown);
  // Puts the mesh's mask back to its starting rust (a tank reset after delivery): overlay back
  // in slot 1, and the mask in the stage the part's flags call for.
  void ResetSurface();

  // The collider the view ray hits: the first one in the part's object or its children.
  engine::Collider* FirstCollider() const;
  // The player's tool holder, whose current tool the tasks check.
  ToolHolder* Player();
  // What the part announces; the engine's one set of restoration events.
  RestorationEvents& Events() const;
  // The part's own outline highlight, if it has one.
  platform::outline::Outline* OwnOutline() const;
  // The renderer of the part's first child (the visible mesh), if there is one.
  engine::Renderer* MeshRenderer() const;

 private:
  void ShowMessage(const std::string& text) const;
  void SetAnimatorEnabled(bool enabled);
  void SetColliderEnabled(bool enabled) const;
  // Material `index` into slot 0, with a warning when the designer's list has no such entry.
  void PutLook(int index);
  int TaskCount() const { return static_cast<int>(partProperties.Tasks.size()); }
  // Whether the position is past an entry `task` of the part's list.
  bool Passed(TaskState task) const;
  bool HasTask(TaskState task) const;
  // The current task, or None when every task is done.
  TaskState CurrentTask() const;
  // The mesh's paintable texture component and its mask, if the mesh has them.
  platform::painting::PaintableTextureComponent* SurfaceComponent() const;
  platform::painting::PaintableTexture* SurfaceMask() const;
  // The mask takes painting once the rust is off, or from the start on a part with no sanding.
  void SyncSurfaceStage() const;
  // The coverage ratio r of channelCounter; false (with one warning per watcher) while there is
  // nothing to count.
  bool CoverageRatio(float& r, bool& warned);
  // Slot 0 the finished look `look`, slot 1 transparentImage, the list trimmed to two slots.
  void ShowFinishedLook(int look);
  double PollWait() const;
  // The player started the task at `index` (the task count: the part is done).
  void MarkStarted(std::int32_t index) { startedTaskIndex = index; }

  // The entry of the task list the player last started in this session, -1 before any and the
  // task count once the part is done; not saved, so a restored part starts with None.
  std::int32_t startedTaskIndex = -1;
};

}  // namespace game
