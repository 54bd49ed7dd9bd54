// TankPart's surface treatment: the watchers that turn spray coverage into finished sanding and
// painting tasks, and the upkeep of the mesh's mask and overlay around them.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "game/restoration/RestorationEvents.h"
#include "game/restoration/TankPart.h"
#include "platform/painting/CoverageCounterComponent.h"
#include "platform/painting/PaintableTextureComponent.h"

namespace game {

namespace {

// The look indices of a finished surface task.
constexpr int kCleanedLook = 2;
constexpr int kPaintedLook = 3;

// A float in its shortest round-trip text, as the watchers log it ("0.04", "1").
std::string Text(float value) {
  char buffer[32];
#if defined(__cpp_lib_to_chars)
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
#else
  // Libraries without floating-point to_chars (the browser build's): the fewest digits that
  // read back as the same float.
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buffer, nullptr) == value) break;
  }
  return buffer;
#endif
}

std::string Text(bool value) {
  return value ? "True" : "False";
}

// A watcher's word from the coverage counter: the counter calls back when the share still to do
// falls below the task's threshold (and again if it rises), so the watcher acts on the counter's
// verdict at its next poll instead of comparing the counts itself. The watch ends with the
// watcher, or when the watcher follows another counter.
class ThresholdWatch {
 public:
  ThresholdWatch() : below_(std::make_shared<bool>(false)) {}
  ~ThresholdWatch() { End(); }
  ThresholdWatch(const ThresholdWatch&) = delete;
  ThresholdWatch& operator=(const ThresholdWatch&) = delete;

  void Follow(platform::painting::CoverageCounterComponent* counter, float threshold,
              bool inverse) {
    if (id_ >= 0 && counter == counter_.get()) return;
    End();
    if (!counter) return;
    counter_ = counter;
    // The flag is shared, so a counter that outlives the watcher never writes freed memory.
    id_ = counter->WatchBelow(threshold, inverse, [below = below_](bool b) { *below = b; });
  }

  bool below() const { return id_ >= 0 && counter_ && *below_; }

 private:
  void End() {
    if (auto* counter = counter_.get(); counter && id_ >= 0) counter->Unwatch(id_);
    counter_.reset();
    id_ = -1;
    *below_ = false;
  }

  engine::Ref<platform::painting::CoverageCounterComponent> counter_;
  int id_ = -1;
  std::shared_ptr<bool> below_;
};

}  // namespace

void TankPart::Collideing(ToolType tool) {
  switch (tool) {
    case ToolType::SandingTool:
      // Only the sanding task is finished by sanding: a part still waiting for another task
      // (on the tank before its disassembly) is not completed by rust coming off.
      if (CurrentTask() != TaskState::Sanding) return;
      if (!rust()) StartCoroutine(CompleteRustRemoved());
      break;
    case ToolType::PaintingGun:
      if (!sandingCompleted() && HasTask(TaskState::Sanding)) {
        ShowMessage("First remove rust");
        return;
      }
      if (CurrentTask() != TaskState::Painting) return;
      if (!paintingCompleted() && !paint()) StartCoroutine(CompletePaint());
      break;
    default:
      break;
  }
}

engine::Routine TankPart::CompleteRustRemoved() {
  if (sandingWatch == WatchStage::Idle) sandingWatch = WatchStage::Watching;
  engine::Log& log = engine().log();
  log.Info("couritinee");
  bool isCleaned = false;
  if (isSandingCompleteforLoop()) co_return;
  bool warned = false;
  ThresholdWatch cleaned;
  while (true) {
    float r = 0;
    if (CoverageRatio(r, warned)) {
      cleaned.Follow(channelCounter.get(), rustRatio, inverse);
      log.Info(gameObject().name() + Text(r));
      if (cleaned.below() && !isSandingCompleteforLoop()) {
        log.Info("Herere---");
        isCleaned = true;
        if (auto* counter = channelCounter.get()) counter->SetAlphaCount(0);
        ShowFinishedLook(kCleanedLook);
        Invoke("OnTaskComplete", 2);
        sandingWatch = WatchStage::Finished;
        co_return;
      }
    }
    co_await engine::WaitSeconds{PollWait()};
    log.Info("is cleaned" + Text(isCleaned));
    if (isCleaned) {
      log.Info("whileLoopk EXIT");
      co_return;
    }
  }
}

engine::Routine TankPart::CompletePaint() {
  engine::Log& log = engine().log();
  log.Info("couritinee paint");
  if (paintingWatch == WatchStage::Idle) paintingWatch = WatchStage::Watching;
  bool isPainted = false;
  if (isPaintingCompleteforLoop()) co_return;
  // The rust watcher left the transparent image on the overlay; the fresh paint must show.
  if (auto* surface = SurfaceComponent()) surface->ShowOverlay();
  bool warned = false;
  ThresholdWatch painted;
  while (true) {
    float r = 0;
    if (CoverageRatio(r, warned)) {
      painted.Follow(channelCounter.get(), paintRatio, inverse);
      log.Info(Text(r) + "paint");
      if (painted.below() && !isPaintingCompleteforLoop()) {
        isPainted = true;
        StartPainting();
        ShowFinishedLook(kPaintedLook);
        // The finished part shows its transparent image over the paint: the mask's memory goes
        // until the part is worn again, its counts stay.
        if (auto* mask = SurfaceMask(); mask && transparentImage) mask->Release();
        paintingWatch = WatchStage::Finished;
        co_return;
      }
    }
    co_await engine::WaitSeconds{PollWait()};
    log.Info("is paint" + Text(isPainted));
    if (isPainted) {
      log.Info("whileLoopk EXIT paint");
      co_return;
    }
  }
}

void TankPart::KeepOnlyFirstTwoMaterials() {
  engine::Renderer* renderer = MeshRenderer();
  if (!renderer) {
    engine().log().Info("No Renderer component found on " + gameObject().name() + "'s mesh.");
    return;
  }
  if (renderer->materialCount() < 3) {
    engine().log().Info(gameObject().name() + "'s mesh does not have more than two materials.");
    return;
  }
  const auto& all = renderer->materials();
  renderer->setMaterials({all[0], all[1]});
  engine().log().Info("Kept only the first two materials, removed the rest.");
}

void TankPart::testButton() {
  if (transform().childCount() == 0) {
    engine().log().Warning("testButton: " + gameObject().name() +
                           " has no mesh child to carry a coverage counter");
    return;
  }
  engine::GameObject& mesh = transform().GetChild(0)->gameObject();
  if (mesh.GetComponent<platform::painting::CoverageCounterComponent>()) {
    engine().log().Info("Already Added");
    return;
  }
  mesh.AddComponent<platform::painting::CoverageCounterComponent>();
  auto* counter = mesh.GetComponent<platform::painting::CoverageCounterComponent>();
  if (!counter) {
    engine().log().Info("is Nullll");
    return;
  }
  counter->Link(mesh.GetComponent<platform::painting::PaintableTextureComponent>());
  engine().log().Error("Assign");
}

void TankPart::ResetSurface() {
  auto* surface = SurfaceComponent();
  if (!surface || !surface->texture()) return;
  surface->ResetMask();
  SyncSurfaceStage();
  surface->ShowOverlay();
  for (const auto& ref : counters)
    if (auto* counter = ref.get()) counter->Refresh();
}

// --- the work kept across runs, and the share left ---

std::optional<std::string> TankPart::SurfaceWork() const {
  const auto* mask = SurfaceMask();
  if (!mask) return std::nullopt;
  using Stage = platform::painting::PaintableTexture::Stage;
  const TaskState task = CurrentTask();
  // Sanding finished and its completion still due (the 2 s after the rust came off): the mask
  // already waits for paint, and that is what is kept; it tells the next run the rust is off.
  if (task == TaskState::Sanding && isSandingCompleteforLoop() && mask->stage() == Stage::Painting)
    return mask->SaveWork();
  if (!mask->built()) return std::nullopt;
  if (task == TaskState::Sanding && !isSandingCompleteforLoop() &&
      mask->stage() == Stage::RustRemoval)
    return mask->SaveWork();
  if (task == TaskState::Painting && !isPaintingCompleteforLoop() &&
      mask->stage() == Stage::Painting)
    return mask->SaveWork();
  return std::nullopt;
}

bool TankPart::RestoreSurfaceWork(std::string_view work, std::string* why) {
  using platform::painting::PaintableTexture;
  auto refuse = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  PaintableTexture* mask = SurfaceMask();
  if (!mask) return refuse("the part has no paintable surface");
  const std::optional<PaintableTexture::Stage> stage = PaintableTexture::WorkStage(work);
  if (!stage) return refuse("not a mask's work");
  const TaskState task = CurrentTask();
  if (task == TaskState::Sanding && *stage == PaintableTexture::Stage::Painting) {
    // Saved in the moment between the rust coming off and the sanding's completion: the rust
    // stays off, so the sander's first touch finishes the task again.
    const std::vector<std::pair<int, int>> all{{0, mask->texelCount()}};
    mask->SealTexels(all);
  } else if ((task == TaskState::Sanding && *stage == PaintableTexture::Stage::RustRemoval) ||
             (task == TaskState::Painting && *stage == PaintableTexture::Stage::Painting)) {
    if (!mask->RestoreWork(work, why)) return false;
  } else {
    return refuse(std::string("saved in the ") +
                  (*stage == PaintableTexture::Stage::Painting ? "painting" : "rust") +
                  " stage, the part is at " + ToString(task));
  }
  if (auto* counter = transform()
                          .GetChild(0)
                          ->gameObject()
                          .GetComponent<platform::painting::CoverageCounterComponent>())
    counter->Refresh();
  return true;
}

std::optional<float> TankPart::SurfaceWorkLeft(ToolType tool) const {
  const TaskState task = tool == ToolType::SandingTool   ? TaskState::Sanding
                         : tool == ToolType::PaintingGun ? TaskState::Painting
                                                         : CurrentTask();
  if ((task != TaskState::Sanding && task != TaskState::Painting) || !HasTask(task))
    return std::nullopt;
  const bool finished = task == TaskState::Sanding
                            ? sandingCompleted() || isSandingCompleteforLoop()
                            : paintingCompleted() || isPaintingCompleteforLoop();
  if (finished) return 0.0f;
  if (CurrentTask() != task) return std::nullopt;
  const auto* counter = channelCounter.get();
  if (!counter || counter->total() <= 0) return std::nullopt;
  float r = static_cast<float>(counter->alphaCount()) / static_cast<float>(counter->total());
  if (inverse) r = 1.0f - r;
  return std::clamp(r, 0.0f, 1.0f);
}

void TankPart::MeasureSurfaceReach() {
  auto* surface = SurfaceComponent();
  if (!surface || !surface->SealHiddenSurfaceNow()) return;
  if (auto* counter = channelCounter.get()) counter->Refresh();
}

void TankPart::ShowWorkLeft(bool shown) {
  auto* surface = SurfaceComponent();
  if (!surface) return;
  const TaskState task = CurrentTask();
  const bool busy = (task == TaskState::Sanding && !isSandingCompleteforLoop()) ||
                    (task == TaskState::Painting && !isPaintingCompleteforLoop());
  surface->ShowWorkLeft(shown && busy);
}

// --- helpers ---

bool TankPart::HasTask(TaskState task) const {
  const auto& tasks = partProperties.Tasks;
  return std::find(tasks.begin(), tasks.end(), task) != tasks.end();
}

TaskState TankPart::CurrentTask() const {
  if (currentTaskIndex < 0 || currentTaskIndex >= TaskCount()) return TaskState::None;
  return partProperties.Tasks[currentTaskIndex];
}

platform::painting::PaintableTextureComponent* TankPart::SurfaceComponent() const {
  if (transform().childCount() == 0) return nullptr;
  return transform()
      .GetChild(0)
      ->gameObject()
      .GetComponent<platform::painting::PaintableTextureComponent>();
}

platform::painting::PaintableTexture* TankPart::SurfaceMask() const {
  auto* surface = SurfaceComponent();
  return surface ? surface->texture() : nullptr;
}

void TankPart::SyncSurfaceStage() const {
  // The mask is not saved: a part restored with its sanding done, or one that has no sanding
  // task at all, is painted on a mask that starts in the painting stage.
  auto* mask = SurfaceMask();
  if (mask && (sandingCompleted() || !HasTask(TaskState::Sanding))) mask->AdvanceStage();
}

bool TankPart::CoverageRatio(float& r, bool& warned) {
  if (!channelCounter && transform().childCount() > 0) {
    // A counter added after the first run (testButton) is picked up here.
    channelCounter = transform()
                         .GetChild(0)
                         ->gameObject()
                         .GetComponent<platform::painting::CoverageCounterComponent>();
    if (channelCounter) counters.push_back(channelCounter);
  }
  const auto* counter = channelCounter.get();
  const int total = counter ? counter->total() : 0;
  if (total <= 0) {
    if (!warned) {
      engine().log().Warning("Part " + gameObject().name() +
                             " has no coverage to measure (no counter or no texture); the "
                             "watcher waits");
      warned = true;
    }
    return false;
  }
  r = static_cast<float>(counter->alphaCount()) / static_cast<float>(total);
  if (inverse) r = 1.0f - r;
  return true;
}

void TankPart::ShowFinishedLook(int look) {
  PutLook(look);
  engine::Renderer* renderer = MeshRenderer();
  if (!renderer) return;
  if (auto overlay =
          renderer->material(platform::painting::PaintableTextureComponent::kOverlaySlot)) {
    if (transparentImage) {
      overlay->setMainTexture(transparentImage);
    } else {
      // Without a texture the overlay would draw its plain colour over the whole part; the
      // mask it shows is transparent where nothing is left to do, so it stays.
      engine().log().Warning("Part " + gameObject().name() +
                             " has no transparentImage; its overlay keeps the mask");
    }
  }
  if (renderer->materialCount() > 2) KeepOnlyFirstTwoMaterials();
}

double TankPart::PollWait() const {
  // Three frame-durations of game time, worked out in double like the clock they are compared
  // with, so the wait ends on the third frame and not one late by a rounding. A paused frame
  // lasts 0; the smallest positive wait keeps the watcher asleep until the game runs again
  // instead of polling every paused frame.
  constexpr double kPausedWait = 1e-9;
  return std::max(3.0 * static_cast<double>(engine().time().deltaTime), kPausedWait);
}

}  // namespace game
