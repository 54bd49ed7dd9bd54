#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/RoutineRunner.h"
#include "engine/core/StoredSettings.h"
#include "engine/core/Subsystem.h"
#include "engine/core/Time.h"
#include "engine/core/TimedCalls.h"
#include "engine/io/DataFolder.h"

namespace engine {

struct EngineOptions {
  std::string dataDir;          // empty: the per-user default
  std::uint64_t seed = 0x5eed;  // --seed
  bool echoLog = true;          // write log lines to stderr
  // Capture (Log::StartCapture) and a sink from the first line, so the lines written while the
  // engine starts (the data folder, the stored settings) reach them too.
  bool captureLog = false;
  std::function<void(const LogEntry&)> logSink;
  int screenWidth = 1280;
  int screenHeight = 720;
};

// The engine: owns every object, the clock, the scheduler, the settings and the subsystems, and
// runs the frame in the documented order. One per process in the game; tests make as many as
// they like. Nothing here draws.
class Engine {
 public:
  using SceneBuilder = std::function<void(Engine&)>;

  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- the frame ---
  // Runs one frame that took `unscaledSeconds` of real time.
  void Step(double unscaledSeconds);
  // Convenience for tests and the headless runner.
  void Run(int frames, double unscaledSeconds = 1.0 / 60.0);
  void RunFor(double seconds, double unscaledSeconds = 1.0 / 60.0);

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  StoredSettings& settings() { return settings_; }
  MainThreadQueue& mainThread() { return mainThread_; }
  const std::string& persistentDataPath() const { return dataFolder_.path(); }
  bool dataFolderWritable() const { return dataFolder_.writable(); }
  const EngineOptions& options() const { return options_; }

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetScreenSize(int width, int height);
  // Strips at the top and bottom of the screen that something outside the UI covers (a banner
  // ad, a phone's notch), in pixels. Root canvases lay out in the screen between them.
  void SetScreenInsets(float top, float bottom);
  float screenInsetTop() const { return screenInsetTop_; }
  float screenInsetBottom() const { return screenInsetBottom_; }

  // --- objects ---
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  // Takes effect at the end of the frame (step 10), with OnDisable/OnDestroy.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // Survives scene loads (the object's whole tree).
  void DontDestroyOnLoad(GameObject* object);

  // While a scope is open, Awake/OnEnable of new components wait; at the close of the outermost
  // scope they run in creation order. Scene builders and template factories use this so that
  // fields set after AddComponent are in place when Awake runs.
  class DeferAwakeScope {
   public:
    explicit DeferAwakeScope(Engine& e) : engine_(e) { ++engine_.deferDepth_; }
    ~DeferAwakeScope() { engine_.EndDeferAwake(); }
    DeferAwakeScope(const DeferAwakeScope&) = delete;
    DeferAwakeScope& operator=(const DeferAwakeScope&) = delete;

   private:
    Engine& engine_;
  };

  GameObject* Find(std::string_view name) const;  // active objects only
  GameObject* FindWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& o : objects_) {
      if (o->destroyRequested_ || (!includeInactive && !o->activeInHierarchy())) continue;
      if (T* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
      if (o->destroyRequested_ || (!includeInactive && !o->activeInHierarchy())) continue;
      for (T* t : o->GetComponents<T>()) out.push_back(t);
    }
    return out;
  }
  std::size_t objectCount() const { return objects_.size(); }
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // --- scenes ---
  void RegisterScene(int buildIndex, std::string name, SceneBuilder builder);
  // Performed at the start of the next frame.
  void LoadScene(int buildIndex);
  int activeScene() const { return activeScene_; }
  std::string activeSceneName() const;
  bool sceneLoadPending() const { return pendingScene_ >= 0; }
  // Called after a scene was built and awoken.
  int AddSceneLoadedListener(std::function<void(int)> listener);

  // --- scheduling ---
  void Schedule(const Object& owner, double delaySeconds, std::function<void()> fn);
  RoutineHandle StartRoutine(const Object& owner, Routine routine);
  RoutineRunner& routines() { return routines_; }
  TimedCalls& timedCalls() { return timedCalls_; }

  // --- application ---
  void Pause(bool paused);
  void Quit();
  bool quitRequested() const { return quitRequested_; }
  bool paused() const { return paused_; }
  // Opens an address in the user's browser: http(s) addresses, or "assets:/page.html" for a page
  // inside the game's own assets folder. Anything else is refused with a log line. The opener can
  // be replaced (tests record the calls; the default spawns xdg-open when a display exists).
  bool OpenURL(std::string_view url);
  void SetAssetsRoot(std::string path) { assetsRoot_ = std::move(path); }
  const std::string& assetsRoot() const { return assetsRoot_; }
  void SetUrlOpener(std::function<void(const std::string&)> opener);
  static bool IsOpenableUrl(std::string_view url);

  // --- subsystems ---
  // Subsystems are found by their type's key (an address), never by comparing type names:
  // some are asked for every frame by every sound or particle system.
  template <class T>
  T& Get() {
    auto it = subsystemIndex_.find(KeyOf<T>());
    if (it != subsystemIndex_.end()) return static_cast<T&>(*subsystems_[it->second]);
    subsystems_.push_back(std::make_unique<T>(*this));
    subsystemIndex_[KeyOf<T>()] = subsystems_.size() - 1;
    return static_cast<T&>(*subsystems_.back());
  }
  template <class T>
  T* TryGet() const {
    auto it = subsystemIndex_.find(KeyOf<T>());
    return it == subsystemIndex_.end() ? nullptr : static_cast<T*>(subsystems_[it->second].get());
  }

  // --- internal, used by GameObject and Behaviour ---
  // The lookup answers of one concrete component type (KeyOf its type), kept for the engine's
  // life.
  ComponentType& ComponentTypeOf(const void* key);
  void ComponentAdded(Behaviour* behaviour);
  void ActivityChanged(Behaviour& behaviour, bool activeNow);
  void EnabledChanged(Behaviour& behaviour);
  // Re-reads the flags of the behaviour that decide whether the frame starts or updates it.
  void UpdateGate(const Behaviour& behaviour);
  // The per-frame calls of a behaviour; a behaviour whose type has none of its own for a pass
  // says so from the base version, and the pass skips it from then on.
  enum class FramePass : std::uint8_t { FixedUpdate = 4, Update = 8, LateUpdate = 16 };
  void SkipFramePass(const Behaviour& behaviour, FramePass pass);
  bool deferringAwake() const { return deferDepth_ > 0; }

 private:
  void PerformSceneLoad();
  void EndDeferAwake();
  void AwakeAndEnable(Behaviour& b);
  void RunStarts();
  void FlushDestroys();
  void DestroyNow(GameObject* object);
  void DestroyComponentNow(Component* component);
  void CollectSubtree(GameObject* root, std::vector<GameObject*>& out);
  template <class F>
  void ForEachBehaviour(FramePass pass, F&& f);
  // The first entry from `from` on (before `end`) whose gate byte, masked, equals `value`;
  // `end` when there is none.
  std::size_t NextGate(std::size_t from, std::size_t end, std::uint8_t mask,
                       std::uint8_t value) const;
  // Takes the behaviours for which `gone` holds out of the behaviour list.
  template <class P>
  void RemoveBehaviours(P&& gone);

  EngineOptions options_;
  Log log_;
  Random random_;
  DataFolder dataFolder_;
  StoredSettings settings_;
  MainThreadQueue mainThread_;
  Time time_;
  TimedCalls timedCalls_;
  RoutineRunner routines_;
  double fixedAccumulator_ = 0;
  int screenWidth_;
  int screenHeight_;
  float screenInsetTop_ = 0;
  float screenInsetBottom_ = 0;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::unordered_map<const void*, std::unique_ptr<ComponentType>> componentTypes_;
  std::uint64_t nextCreation_ = 1;
  std::vector<Behaviour*> behaviours_;  // creation order
  // One byte per entry of behaviours_: whether the frame starts it, updates it or neither (the
  // low two bits), and the FramePass bits of the passes it has nothing for. The passes over
  // every behaviour read these instead of each behaviour and its object.
  enum Gate : std::uint8_t { kIdle = 0, kStartable = 1, kRunnable = 2, kGateBits = 3 };
  std::vector<std::uint8_t> gates_;
  std::vector<Behaviour*> deferred_;
  int deferDepth_ = 0;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;

  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::map<int, SceneEntry> scenes_;
  int activeScene_ = -1;
  int pendingScene_ = -1;
  int buildingScene_ = -1;
  std::vector<std::pair<int, std::function<void(int)>>> sceneLoadedListeners_;
  int nextListenerId_ = 1;

  bool paused_ = false;
  bool quitRequested_ = false;
  std::function<void(const std::string&)> urlOpener_;
  std::string assetsRoot_;

  std::vector<std::unique_ptr<Subsystem>> subsystems_;
  std::unordered_map<const void*, std::size_t> subsystemIndex_;
};

}  // namespace engine
