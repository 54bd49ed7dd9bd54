/*
 * Owns the game objects and drives them through a fixed frame: scene change, first Start calls,
 * fixed steps, updates, routines, timed calls, late updates and finally destruction. Destroy
 * requests are queued and carried out in FlushDestroys, so a pass does not lose the objects it is
 * walking over. Each listed behaviour has a one-byte gate at the same index as its list entry,
 * holding its lifecycle stage and the passes its type lacks; the passes scan these bytes instead
 * of the objects. Callbacks can create, disable or destroy things, so flags are set before the
 * calls they guard.
 */
#include "engine/core/Engine.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

extern char** environ;

namespace engine {

// Members are built in the order the class declares them, not the order written here; log_ has to
// come before dataFolder_ and settings_, which are handed it.
Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      log_(options_.echoLog ? stderr : nullptr, options_.captureLog, options_.logSink),
      random_(options_.seed),
      dataFolder_(DataFolder::Resolve(options_.dataDir, log_)),
      settings_(log_, dataFolder_.path() + "settings.json"),
      routines_(log_),
      screenWidth_(options_.screenWidth),
      screenHeight_(options_.screenHeight) {
  settings_.Load();
}

Engine::~Engine() {
  // Objects go first: their components detach from subsystems that must still exist.
  while (!objects_.empty()) {
    // Each round scans afresh, because callbacks in DestroyNow can create or remove objects.
    // Starting from a root takes its whole subtree at once.
    GameObject* root = nullptr;
    for (auto& o : objects_)
      if (!o->transform().parent()) {
        root = o.get();
        break;
      }
    if (!root) root = objects_.front().get();
    DestroyNow(root);
  }
  routines_.ReapDeadOwners();
  subsystems_.clear();
}

void Engine::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

void Engine::SetScreenInsets(float top, float bottom) {
  const auto sane = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
  screenInsetTop_ = sane(top);
  screenInsetBottom_ = sane(bottom);
}

// ---------------------------------------------------------------- objects

ComponentType& Engine::ComponentTypeOf(const void* key) {
  // Held by pointer, so the returned reference stays valid while the table grows.
  std::unique_ptr<ComponentType>& type = componentTypes_[key];
  if (!type) type = std::make_unique<ComponentType>();
  return *type;
}

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  raw->creationOrder_ = nextCreation_++;
  // While a scene builder runs, activeScene_ still names the old scene, so new objects take the
  // index being built.
  raw->scene_ = buildingScene_ >= 0 ? buildingScene_ : activeScene_;
  objects_.push_back(std::move(object));
  if (parent) {
    raw->transform().SetParent(parent, false);
    raw->keepAlive_ = parent->gameObject().keepAlive_;
  }
  return raw;
}

void Engine::CollectSubtree(GameObject* root, std::vector<GameObject*>& out) {
  out.push_back(root);
  for (Transform* c : root->transform().children()) CollectSubtree(&c->gameObject(), out);
}

void Engine::Destroy(GameObject* object) {
  if (!object || object->destroyRequested_) return;
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  // Flagging the whole subtree at once hides it from Find and keeps a later Destroy on a child
  // from queueing it again; the objects themselves last until FlushDestroys.
  for (GameObject* o : subtree) {
    o->destroyRequested_ = true;
    o->RefreshBehaviours();
  }
  destroyQueue_.push_back(object);
}

void Engine::Destroy(Component* component) {
  if (!component) return;
  // FlushDestroys collects the live components once per batch, so a pointer queued twice would
  // pass its test twice and be destroyed twice.
  if (std::find(componentDestroyQueue_.begin(), componentDestroyQueue_.end(), component) ==
      componentDestroyQueue_.end())
    componentDestroyQueue_.push_back(component);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  std::vector<GameObject*> subtree;
  // Goes up to the root first, because a scene change tests keepAlive_ on parentless objects: a
  // kept child under an unkept root would be destroyed with it.
  CollectSubtree(&object->transform().root().gameObject(), subtree);
  for (GameObject* o : subtree) o->keepAlive_ = true;
}

// Works in stages over the whole subtree: callbacks, detaching, unlisting, freeing. One stage
// finishes for all its objects before the next begins, so an OnDisable or OnDestroy can still
// reach its siblings and children.
void Engine::DestroyNow(GameObject* object) {
  std::vector<GameObject*> subtree;
  CollectSubtree(object, subtree);
  for (GameObject* o : subtree) {
    o->destroyRequested_ = true;
    o->RefreshBehaviours();
  }
  for (GameObject* o : subtree)
    for (auto& c : o->components_)
      if (auto* b = c->As<Behaviour>()) {
        if (b->enableSent_) {
          b->enableSent_ = false;
          b->OnDisable();
        }
        if (b->awoken_) b->OnDestroy();
      }
  std::unordered_set<const Behaviour*> gone;
  for (GameObject* o : subtree)
    for (auto& c : o->components_) {
      c->OnDetach();
      if (auto* b = c->As<Behaviour>()) gone.insert(b);
    }
  RemoveBehaviours([&](Behaviour* b) { return gone.contains(b); });
  std::erase_if(deferred_, [&](Behaviour* b) { return gone.contains(b); });
  // Done before anything is freed, so that a surviving parent keeps no pointer to a dead child.
  object->transform().DetachFromParent();
  std::unordered_set<const GameObject*> doomed(subtree.begin(), subtree.end());
  // Destroy children before parents so no object outlives its parent.
  std::vector<std::unique_ptr<GameObject>> owned;
  std::erase_if(objects_, [&](std::unique_ptr<GameObject>& o) {
    if (!doomed.contains(o.get())) return false;
    owned.push_back(std::move(o));
    return true;
  });
  std::sort(owned.begin(), owned.end(),
            [](const auto& a, const auto& b) { return a->creationOrder_ > b->creationOrder_; });
  // All doomed objects lose their components while the objects themselves still exist, so a
  // component's destructor can still reach its owner or a neighbour.
  for (auto& o : owned) o->components_.clear();
  owned.clear();
}

void Engine::DestroyComponentNow(Component* component) {
  GameObject& owner = component->gameObject();
  if (auto* b = component->As<Behaviour>()) {
    if (b->enableSent_) {
      b->enableSent_ = false;
      b->OnDisable();
    }
    if (b->awoken_) b->OnDestroy();
    // behaviours_ and deferred_ hold raw pointers, so both must let go before RemoveComponent.
    RemoveBehaviours([&](Behaviour* x) { return x == b; });
    std::erase(deferred_, b);
  }
  owner.RemoveComponent(component);
}

void Engine::FlushDestroys() {
  // OnDisable and OnDestroy may call Destroy again. Moving the queues out lets such requests
  // collect in empty ones, and the loop repeats until nothing new arrives.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    auto components = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    // A component whose object is also being destroyed goes with the object.
    std::unordered_set<Component*> live;
    for (auto& o : objects_)
      for (auto& c : o->components_) live.insert(c.get());
    for (Component* c : components)
      if (live.contains(c) && !c->gameObject().destroyRequested_) DestroyComponentNow(c);
    for (GameObject* o : objects) {
      // An earlier entry may have taken this one with it, for example after it was reparented
      // under that entry between the two requests. The pointer is compared here, not followed.
      bool present = std::any_of(objects_.begin(), objects_.end(),
                                 [&](const auto& p) { return p.get() == o; });
      if (present) DestroyNow(o);
    }
  }
}

GameObject* Engine::Find(std::string_view name) const {
  // New objects are appended, so among equal names the oldest active one is found.
  for (const auto& o : objects_)
    if (!o->destroyRequested_ && o->activeInHierarchy() && o->name() == name) return o.get();
  return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (!o->destroyRequested_ && o->activeInHierarchy() && o->tag() == tag) return o.get();
  return nullptr;
}

// ---------------------------------------------------------------- lifecycle

void Engine::ComponentAdded(Behaviour* behaviour) {
  const GameObject& owner = behaviour->gameObject();
  behaviour->ownerLive_ = owner.activeInHierarchy() && !owner.destroyRequested_;
  // The index is taken before the push, and gates_ grows in step, because listIndex_ addresses
  // both arrays.
  behaviour->listIndex_ = behaviours_.size();
  behaviours_.push_back(behaviour);
  gates_.push_back(kIdle);
  if (deferDepth_ > 0)
    deferred_.push_back(behaviour);
  else if (behaviour->gameObject().activeInHierarchy())
    AwakeAndEnable(*behaviour);
}

void Engine::AwakeAndEnable(Behaviour& b) {
  // Awake may destroy or disable its own behaviour, so this Ref and the flags are tested again
  // before OnEnable.
  Ref<Behaviour> alive(&b);
  if (!b.awoken_) {
    b.awoken_ = true;
    UpdateGate(b);
    b.Awake();
  }
  if (alive && b.enabled_ && !b.enableSent_ && b.gameObject().activeInHierarchy() &&
      !b.gameObject().destroyRequested_) {
    b.enableSent_ = true;
    b.OnEnable();
  }
}

void Engine::ActivityChanged(Behaviour& b, bool activeNow) {
  if (activeNow) {
    if (deferDepth_ > 0 && !b.awoken_) return;  // the closing scope will wake it
    AwakeAndEnable(b);
  } else if (b.enableSent_) {
    b.enableSent_ = false;
    b.OnDisable();
  }
}

void Engine::EnabledChanged(Behaviour& b) {
  // The gate follows the flag even before Awake. A behaviour not yet awake gets its OnEnable
  // later, from AwakeAndEnable.
  UpdateGate(b);
  if (!b.awoken_) return;
  if (b.enabled_) {
    if (!b.enableSent_ && b.gameObject().activeInHierarchy()) {
      b.enableSent_ = true;
      b.OnEnable();
    }
  } else if (b.enableSent_) {
    b.enableSent_ = false;
    b.OnDisable();
  }
}

void Engine::EndDeferAwake() {
  if (--deferDepth_ > 0) return;
  // Taken as Refs because an Awake in the batch may destroy a later entry, which then tests as
  // null and is passed over.
  std::vector<Ref<Behaviour>> batch(deferred_.begin(), deferred_.end());
  deferred_.clear();
  for (auto& b : batch)
    if (b && b->gameObject().activeInHierarchy()) AwakeAndEnable(*b);
}

void Engine::UpdateGate(const Behaviour& b) {
  if (b.listIndex_ == Behaviour::kNotListed) return;
  Gate gate = kIdle;
  // A disabled behaviour or one on an inactive object is idle whatever its stage; an enabled one
  // on a live object is startable after Awake and runnable once started_ is set.
  if (b.enabled_ && b.ownerLive_) gate = b.started_ ? kRunnable : b.awoken_ ? kStartable : kIdle;
  std::uint8_t& entry = gates_[b.listIndex_];
  // Replaces the stage bits and keeps the skip bits, so a type's missing passes stay known when it
  // is disabled and enabled again.
  entry = static_cast<std::uint8_t>((entry & ~kGateBits) | gate);
}

void Engine::SkipFramePass(const Behaviour& b, FramePass pass) {
  if (b.listIndex_ == Behaviour::kNotListed) return;
  // ForEachBehaviour includes this bit in its mask but not in the value it looks for, so once set
  // the entry no longer matches that pass.
  gates_[b.listIndex_] |= static_cast<std::uint8_t>(pass);
}

template <class P>
void Engine::RemoveBehaviours(P&& gone) {
  // Compacts both arrays in place and keeps their order: removing B from A, B, C moves C and its
  // gate to index 1 and updates its listIndex_.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (gone(b)) {
      b->listIndex_ = Behaviour::kNotListed;
      continue;
    }
    b->listIndex_ = kept;
    gates_[kept] = gates_[i];
    behaviours_[kept++] = b;
  }
  behaviours_.resize(kept);
  gates_.resize(kept);
}

std::size_t Engine::NextGate(std::size_t from, std::size_t end, std::uint8_t mask,
                             std::uint8_t value) const {
  const std::uint8_t* gates = gates_.data();
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight entries at a time: most behaviours have nothing for a pass, and a frame passes over
    // all of them four times. A byte of `x` is zero where the entry matches; the lowest byte
    // flagged by the borrow test is always a true zero.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t masks = kOnes * mask;
    const std::uint64_t values = kOnes * value;
    for (; i + 8 <= end; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, gates + i, sizeof word);
      const std::uint64_t x = (word & masks) ^ values;
      // The flag is the top bit of a byte. If the third byte is the first match, the lowest set
      // bit is 23, and 23 / 8 gives offset 2.
      const std::uint64_t zero = (x - kOnes) & ~x & (kOnes << 7);
      if (zero) return i + static_cast<std::size_t>(std::countr_zero(zero) / 8);
    }
  }
  for (; i < end; ++i)
    if ((gates[i] & mask) == value) return i;
  return end;
}

template <class F>
void Engine::ForEachBehaviour(FramePass pass, F&& f) {
  // Indexed: behaviours added during the pass are not visited; removals happen at step 10 only.
  const auto mask = static_cast<std::uint8_t>(kGateBits | static_cast<std::uint8_t>(pass));
  const std::size_t n = behaviours_.size();
  // The gates are read again after each call, so a behaviour disabled by an earlier one in the
  // same pass is not called.
  for (std::size_t i = NextGate(0, n, mask, kRunnable); i < n;
       i = NextGate(i + 1, std::min(n, behaviours_.size()), mask, kRunnable))
    f(*behaviours_[i]);
}

void Engine::RunStarts() {
  const std::size_t n = behaviours_.size();
  for (std::size_t i = NextGate(0, n, kGateBits, kStartable); i < n;
       i = NextGate(i + 1, std::min(n, behaviours_.size()), kGateBits, kStartable)) {
    Behaviour* b = behaviours_[i];
    // Set before Start so that it runs once; the new gate also lets the behaviour take part in
    // this same frame's fixed steps and updates. One added during Start waits for the next frame.
    b->started_ = true;
    UpdateGate(*b);
    b->Start();
  }
}

// ---------------------------------------------------------------- the frame

void Engine::Step(double unscaledSeconds) {
  // The negated test also turns NaN into 0, which would otherwise spread into all the clocks.
  if (!(unscaledSeconds >= 0)) unscaledSeconds = 0;
  unscaledSeconds = std::min(unscaledSeconds, Time::kMaximumDeltaTime);
  ++time_.frameCount;
  log_.SetClock(time_.frameCount, time_.time);

  mainThread_.Drain();                         // 0
  if (pendingScene_ >= 0) PerformSceneLoad();  // 1

  time_.unscaledDeltaTime = static_cast<float>(unscaledSeconds);  // 2
  time_.deltaTime = static_cast<float>(unscaledSeconds * time_.timeScale);
  time_.unscaledTime += unscaledSeconds;
  time_.time += time_.deltaTime;
  log_.SetClock(time_.frameCount, time_.time);

  RunStarts();  // 3

  if (time_.timeScale > 0) {  // 4
    fixedAccumulator_ += time_.deltaTime;
    // Takes out whole steps and carries the rest: with 2.5 steps saved up, two run and half a step
    // waits for a later frame. The tolerance keeps rounding error from delaying a step that is
    // due.
    while (fixedAccumulator_ >= Time::kFixedDeltaTime - 1e-9) {
      fixedAccumulator_ -= Time::kFixedDeltaTime;
      time_.fixedTime += Time::kFixedDeltaTime;
      time_.inFixedStep = true;
      ForEachBehaviour(FramePass::FixedUpdate, [](Behaviour& b) { b.FixedUpdate(); });
      for (std::size_t i = 0; i < subsystems_.size(); ++i)
        subsystems_[i]->FixedStep(static_cast<float>(Time::kFixedDeltaTime));
      time_.inFixedStep = false;
    }
  }

  for (std::size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->ProcessInput();  // 5
  ForEachBehaviour(FramePass::Update, [](Behaviour& b) { b.Update(); });                // 6
  routines_.ResumeDue(time_);                                                           // 7
  timedCalls_.RunDue(time_.time);                                                       // 8
  for (std::size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->Animate(time_.deltaTime);
  ForEachBehaviour(FramePass::LateUpdate, [](Behaviour& b) { b.LateUpdate(); });  // 9
  FlushDestroys();                                                                // 10
  routines_.ReapDeadOwners();
  for (std::size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->EndFrame();
}

void Engine::Run(int frames, double unscaledSeconds) {
  for (int i = 0; i < frames && !quitRequested_; ++i) Step(unscaledSeconds);
}

void Engine::RunFor(double seconds, double unscaledSeconds) {
  // Ten additions of 0.1 fall just short of 1.0 in binary, so without the margin a run of one
  // second could take an eleventh step.
  double end = time_.unscaledTime + seconds - 1e-9;
  while (time_.unscaledTime < end && !quitRequested_) Step(unscaledSeconds);
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(int buildIndex, std::string name, SceneBuilder builder) {
  scenes_[buildIndex] = SceneEntry{std::move(name), std::move(builder)};
}

void Engine::LoadScene(int buildIndex) {
  if (!scenes_.contains(buildIndex)) {
    log_.Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
    return;
  }
  // Just noted here: the load happens early in the next Step, where no pass is under way, and the
  // last request before it wins.
  pendingScene_ = buildIndex;
}

std::string Engine::activeSceneName() const {
  auto it = scenes_.find(activeScene_);
  return it == scenes_.end() ? std::string() : it->second.name;
}

int Engine::AddSceneLoadedListener(std::function<void(int)> listener) {
  int id = nextListenerId_++;
  sceneLoadedListeners_.emplace_back(id, std::move(listener));
  return id;
}

void Engine::PerformSceneLoad() {
  // Cleared before any callback runs, so a LoadScene from the builder or a listener is kept for
  // the next frame.
  int index = std::exchange(pendingScene_, -1);
  for (std::size_t i = 0; i < subsystems_.size(); ++i) subsystems_[i]->SceneUnloading();
  FlushDestroys();
  for (;;) {
    auto it = std::find_if(objects_.begin(), objects_.end(), [](const auto& o) {
      return !o->keepAlive_ && !o->transform().parent();
    });
    if (it == objects_.end()) break;
    DestroyNow(it->get());
  }
  routines_.ReapDeadOwners();
  buildingScene_ = index;
  {
    // Holds back Awake until the builder has made the whole scene, so an Awake can find objects
    // built after its own. The scope closes before buildingScene_ is reset, so objects created by
    // those Awakes also belong to the new scene.
    DeferAwakeScope scope(*this);
    scenes_[index].builder(*this);
  }
  buildingScene_ = -1;
  activeScene_ = index;
  // Copied because a listener may add another one while the loop runs.
  auto listeners = sceneLoadedListeners_;
  for (auto& [id, fn] : listeners) fn(index);
}

// ---------------------------------------------------------------- scheduling

void Engine::Schedule(const Object& owner, double delaySeconds, std::function<void()> fn) {
  if (!(delaySeconds >= 0)) delaySeconds = 0;
  timedCalls_.Schedule(owner, time_.time + delaySeconds, std::move(fn));
}

RoutineHandle Engine::StartRoutine(const Object& owner, Routine routine) {
  return routines_.Start(owner, std::move(routine), time_);
}

// ---------------------------------------------------------------- application

void Engine::Pause(bool paused) {
  paused_ = paused;
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (b->awoken_ && b->isActiveAndEnabled()) b->OnApplicationPause(paused);
  }
  // Saved after the callbacks, so settings they change are included.
  if (paused) settings_.Save();
}

void Engine::Quit() {
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i];
    if (b->awoken_ && b->isActiveAndEnabled()) b->OnApplicationQuit();
  }
  settings_.Save();
  quitRequested_ = true;
}

bool Engine::IsOpenableUrl(std::string_view url) {
  if (!(url.starts_with("https://") || url.starts_with("http://"))) return false;
  auto scheme = url.find("://");
  if (url.size() <= scheme + 3) return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and be refused as a
    // control character without this cast.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

void Engine::SetUrlOpener(std::function<void(const std::string&)> opener) {
  urlOpener_ = std::move(opener);
}

bool Engine::OpenURL(std::string_view url) {
  std::string address(url);
  if (url.starts_with("assets:/")) {
    // A page of our own: it must resolve to a file inside the assets folder.
    std::string resolved;
    if (!assetsRoot_.empty()) {
      // realpath resolves links and ".." and gives null for a path that does not exist, so the
      // comparison below is between real locations.
      char* root = ::realpath(assetsRoot_.c_str(), nullptr);
      std::string candidate = assetsRoot_ + "/" + std::string(url.substr(8));
      char* page = ::realpath(candidate.c_str(), nullptr);
      // The added slash makes the match end at a folder boundary: with a root of /game/assets, a
      // page in /game/assets-old does not pass.
      if (root && page && std::string(page).starts_with(std::string(root) + "/")) resolved = page;
      std::free(root);
      std::free(page);
    }
    if (resolved.empty()) {
      log_.Error("OpenURL refused (no such page in the game's assets): " + address);
      return false;
    }
    address = "file://" + resolved;
  } else if (!IsOpenableUrl(url)) {
    log_.Error("OpenURL refused (only http and https addresses are opened): " + address);
    return false;
  }
  if (urlOpener_) {
    urlOpener_(address);
    return true;
  }
#ifdef __EMSCRIPTEN__
  // A page starts no programs; the browser front end sets an opener of its own.
  log_.Info("OpenURL: " + address + " (no opener set)");
  return true;
#else
  const char* display = std::getenv("DISPLAY");
  // Having no display counts as success: the address is logged and the caller sees true.
  if (!display || !*display) {
    log_.Info("OpenURL: " + address + " (no display to open it on)");
    return true;
  }
  // Spawned directly with an argument vector: the address never passes through a shell.
  std::string program = "xdg-open";
  // The argument vector needs writable characters, so it points into the two local strings, which
  // must live until the spawn call returns.
  char* argv[] = {program.data(), address.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    log_.Error("OpenURL: cannot start xdg-open for " + address);
    return false;
  }
  // Reap without blocking the frame: xdg-open returns quickly after handing off.
  int status = 0;
  waitpid(pid, &status, WNOHANG);
  return true;
#endif
}

}  // namespace engine
