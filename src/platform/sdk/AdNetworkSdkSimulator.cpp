/*
 * Plays the ad network from a script. A load or show takes a delay and an outcome from the script
 * at the time of the call and posts the resulting events to the dispatcher for later delivery.
 * Core holds the state behind one mutex, while the banner and ad objects given to the game hold
 * only a weak pointer to Core and an id. Posted tasks check and copy what they need under the
 * mutex and release it before calling the game, so a handler may call back into the SDK. Methods
 * ending in Locked need the mutex held.
 */
#include "platform/sdk/AdNetworkSdkSimulator.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "platform/sdk/AdOverlay.h"
#include "platform/sdk/SdkRandom.h"

namespace platform::sdk {

namespace {

const char* ToString(AdPosition position) {
  return position == AdPosition::Top ? "Top" : "Bottom";
}

}  // namespace

// Shared by the simulator and, through weak pointers, by its banner and ad objects, so a call on
// an object that outlives the simulator does nothing.
struct AdNetworkSdkSimulator::Core {
  struct BannerRecord {
    std::string adUnitId;
    AdSize size;
    AdPosition position = AdPosition::Top;
    BannerViewEvents events;
    bool loaded = false;
    bool destroyed = false;
  };
  struct AdRecord {
    bool rewarded = false;
    std::string adUnitId;
    FullScreenContentEvents events;
    std::function<void(const AdNetworkReward&)> onReward;
    bool shown = false;
    bool destroyed = false;
  };

  explicit Core(AdNetworkSdkSimulatorOptions& options)
      : log(options.log),
        script(std::move(options.script)),
        random(options.seed),
        updateExecutor(std::move(options.updateExecutor)),
        dispatcher(options.delivery) {}

  double Now() const { return dispatcher.NowMs(); }
  void Record(std::string name, std::vector<std::string> args) {
    calls.RecordCall(std::move(name), std::move(args), Now());
  }
  void Trace(const std::string& text) const {
    if (log) log->Info("Ad network SDK simulator: " + text);
  }
  const char* KindName(const AdRecord& ad) const {
    return ad.rewarded ? "RewardedAd" : "InterstitialAd";
  }
  AdKindScript& ScriptFor(const AdRecord& ad) {
    return ad.rewarded ? script.rewarded : script.interstitial;
  }

  // Delivers a full-screen event of ad `id` after delayMs, unless the ad is destroyed by then.
  void EmitAd(double delayMs, int id, std::string name,
              std::function<void(const FullScreenContentEvents&)> invoke) {
    // The handlers are looked up at delivery, so ones set after the event was queued still receive
    // it. They are copied under the mutex and called after it is released, because a handler that
    // calls Show or Destroy takes the same non-recursive mutex.
    dispatcher.Post(delayMs, [this, id, name = std::move(name), invoke = std::move(invoke)] {
      FullScreenContentEvents events;
      std::string adUnitId;
      {
        std::lock_guard lock(mutex);
        auto it = ads.find(id);
        if (it == ads.end() || it->second.destroyed) return;
        events = it->second.events;
        adUnitId = it->second.adUnitId;
      }
      calls.RecordEvent(name, {adUnitId}, Now());
      invoke(events);
    });
  }

  // Works like EmitAd for banner `id`, with an optional apply step that changes the record first.
  // apply runs with the mutex held, so it must not lock it again.
  void EmitBanner(double delayMs, int id, std::string name, std::function<void()> apply,
                  std::function<void(const BannerViewEvents&)> invoke) {
    dispatcher.Post(delayMs, [this, id, name = std::move(name), apply = std::move(apply),
                              invoke = std::move(invoke)] {
      BannerViewEvents events;
      std::string adUnitId;
      {
        std::lock_guard lock(mutex);
        auto it = banners.find(id);
        if (it == banners.end() || it->second.destroyed) return;
        if (apply) apply();
        events = it->second.events;
        adUnitId = it->second.adUnitId;
      }
      calls.RecordEvent(name, {adUnitId}, Now());
      invoke(events);
    });
  }

  // The event is recorded even when no reward handler was given; an ad destroyed before delivery
  // gets neither the record nor the reward.
  void EmitReward(double delayMs, int id) {
    dispatcher.Post(delayMs, [this, id] {
      std::function<void(const AdNetworkReward&)> onReward;
      std::string adUnitId;
      {
        std::lock_guard lock(mutex);
        auto it = ads.find(id);
        if (it == ads.end() || it->second.destroyed) return;
        onReward = it->second.onReward;
        adUnitId = it->second.adUnitId;
      }
      calls.RecordEvent("OnUserEarnedReward", {adUnitId}, Now());
      if (onReward) onReward(AdNetworkReward{"coins", 1.0});
    });
  }

  // The overlay is not consulted, so this can be true while another ad is showing; ShowLocked then
  // refuses.
  bool CanShowLocked(int id) const {
    auto it = ads.find(id);
    return initialized && it != ads.end() && !it->second.shown && !it->second.destroyed;
  }

  // Checks the ad, opens the overlay at once and queues everything the showing will do. Refusals
  // come back as events after the drawn delay, not as a return value.
  void ShowLocked(int id, std::function<void(const AdNetworkReward&)> onReward) {
    auto it = ads.find(id);
    if (it == ads.end()) return;
    AdRecord& ad = it->second;
    Record(std::string(KindName(ad)) + ".Show", {ad.adUnitId});
    if (ad.destroyed) return;
    AdKindScript& kindScript = ScriptFor(ad);
    const double delay = kindScript.latency.Draw(random);
    auto fail = [&](AdError error) {
      EmitAd(delay, id, "OnAdFullScreenContentFailed", [error](const FullScreenContentEvents& e) {
        if (e.onAdFullScreenContentFailed) e.onAdFullScreenContentFailed(error);
      });
    };
    if (ad.shown) return fail({0, "The ad has already been shown."});
    if (!initialized) return fail({0, "The SDK is not initialized."});
    if (overlay.IsOpen()) return fail({0, "Another ad is already showing."});
    // Set before the outcome is known, so a scripted display failure uses the ad up as well.
    ad.shown = true;
    ad.onReward = std::move(onReward);
    const AdShowOutcome outcome = kindScript.shows.Next();
    if (outcome.displayFails) {
      AdError error;
      ToAdError(outcome.error, error);
      return fail(error);
    }
    AdOverlay::Showing showing;
    showing.kind = ad.rewarded ? "Rewarded" : "Interstitial";
    showing.adUnitId = ad.adUnitId;
    showing.rewarded = ad.rewarded;
    // The overlay counts as open from now, though the ad starts only at startMs: with a 300 ms
    // delay, a Show of another ad 100 ms later is already refused.
    showing.startMs = Now() + delay;
    showing.durationMs = kindScript.durationMs;
    // Without a scripted value a rewarded ad can be closed from the start, and an interstitial
    // only once its full duration has run.
    showing.closableAfterMs =
        kindScript.closableAfterMs.value_or(ad.rewarded ? 0.0 : showing.durationMs);
    showing.outcome = outcome;
    // The token names this showing, so a timer left over from a closed ad cannot act on the next
    // one.
    const std::uint64_t token = overlay.Open(showing);
    overlayAdId = id;
    Trace(showing.kind + " showing");
    const AdValue paid{"USD", kindScript.paidMicros};
    EmitAd(delay, id, "OnAdFullScreenContentOpened", [](const FullScreenContentEvents& e) {
      if (e.onAdFullScreenContentOpened) e.onAdFullScreenContentOpened();
    });
    EmitAd(delay, id, "OnAdImpressionRecorded", [](const FullScreenContentEvents& e) {
      if (e.onAdImpressionRecorded) e.onAdImpressionRecorded();
    });
    EmitAd(delay, id, "OnAdPaid", [paid](const FullScreenContentEvents& e) {
      if (e.onAdPaid) e.onAdPaid(paid);
    });
    dispatcher.Post(delay + showing.durationMs, [this, token] {
      std::lock_guard lock(mutex);
      // UserWatchToEnd may have ended the countdown already; a second run could grant the reward
      // twice.
      if (overlay.IsCurrent(token) && !overlay.WatchedToEnd()) EndCountdownLocked();
    });
    if (outcome.user == UserBehaviour::CloseEarly) {
      // The close waits until the ad is closable: closeAfterMs 2000 with closableAfterMs 5000
      // closes 5000 ms after the start.
      const double closeAt = std::max(outcome.closeAfterMs, showing.closableAfterMs);
      if (closeAt < showing.durationMs) {
        dispatcher.Post(delay + closeAt, [this, token] {
          std::lock_guard lock(mutex);
          if (overlay.IsCurrent(token)) CloseLocked();
        });
      }
    }
  }

  // Marks the end first, because CloseLocked reads that flag to decide on a reward after closing.
  // Unless the scripted user watches to the end, the overlay stays open here.
  void EndCountdownLocked() {
    overlay.MarkWatchedToEnd();
    const AdOverlay::Showing& showing = overlay.showing();
    if (showing.rewarded && showing.outcome.reward && !showing.outcome.rewardAfterClose)
      EmitReward(0, overlayAdId);
    if (showing.outcome.user == UserBehaviour::WatchToEnd) CloseLocked();
  }

  void CloseLocked() {
    const AdOverlay::Showing showing = overlay.showing();
    const bool watched = overlay.WatchedToEnd();
    overlay.Close();
    Trace(showing.kind + (watched ? " closed after the end" : " closed early"));
    EmitAd(0, overlayAdId, "OnAdFullScreenContentClosed", [](const FullScreenContentEvents& e) {
      if (e.onAdFullScreenContentClosed) e.onAdFullScreenContentClosed();
    });
    // The counterpart of the test in EndCountdownLocked: rewardAfterClose picks exactly one of the
    // two places, so a showing watched to its end grants its reward at most once.
    if (showing.rewarded && watched && showing.outcome.reward && showing.outcome.rewardAfterClose)
      EmitReward(showing.outcome.rewardDelayMs, overlayAdId);
  }

  // Defined below the ad classes, because it creates them and they in turn need Core to be
  // complete.
  template <class Ad, class Callback>
  void LoadFullscreen(bool rewarded, const std::string& adUnitId, Callback onLoaded,
                      std::weak_ptr<Core> self);

  // Guards the script, the random source, the records and the overlay. The call log, the log and
  // the dispatcher are also used without it.
  mutable std::mutex mutex;
  engine::Log* log;
  AdNetworkScript script;
  SdkRandom random;
  SdkCallLog calls;
  std::function<void(std::function<void()>)> updateExecutor;
  std::vector<std::function<void()>> updateActions;
  bool initialized = false;
  // Entries in both maps are flagged as destroyed but never erased, so at(id_) in the banner and
  // ad objects finds its record.
  std::map<int, BannerRecord> banners;
  std::map<int, AdRecord> ads;
  // Banners and ads draw from one sequence that starts at 1, so the initial overlayAdId of 0
  // matches no ad.
  int nextId = 1;
  AdOverlay overlay;
  // Keeps the last ad's id after the overlay closes, so test overlay.IsOpen() along with it.
  int overlayAdId = 0;
  SdkDispatcher dispatcher;  // last: its tasks use everything above
};

namespace {

using Core = AdNetworkSdkSimulator::Core;

class SimBannerView final : public BannerView {
 public:
  SimBannerView(std::weak_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}

  void SetEventHandlers(BannerViewEvents events) override {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    auto& banner = core->banners.at(id_);
    core->Record("BannerView.SetEventHandlers", {banner.adUnitId});
    banner.events = std::move(events);
  }

  void LoadAd(const AdRequest&) override {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    auto& banner = core->banners.at(id_);
    core->Record("BannerView.LoadAd", {banner.adUnitId});
    if (banner.destroyed) return;
    // Every LoadAd on a live banner takes a latency and a scripted outcome, even one that fails
    // for another reason below; LoadFullscreen takes an outcome only after its own checks pass.
    const double delay = core->script.banner.latency.Draw(core->random);
    const AdLoadOutcome outcome = core->script.banner.loads.Next();
    AdError error;
    bool fills = false;
    if (!core->initialized) {
      error = {0, "The SDK is not initialized."};
    } else if (banner.adUnitId.empty()) {
      error = {1, "Invalid request: the ad unit id is empty."};
    } else if (outcome.Resolve(core->random) == AdLoadOutcome::Result::Fill) {
      fills = true;
    } else {
      // Covers Empty as well as Fail: a banner has no way to report neither, so both end in
      // onBannerAdLoadFailed.
      ToAdError(outcome.error, error);
    }
    if (!fills) {
      core->EmitBanner(delay, id_, "OnBannerAdLoadFailed", {}, [error](const BannerViewEvents& e) {
        if (e.onBannerAdLoadFailed) e.onBannerAdLoadFailed(error);
      });
      return;
    }
    // A raw pointer, as the task sits in a dispatcher that Core itself owns; a shared one would
    // keep Core alive through its own queue.
    Core* raw = core.get();
    const int id = id_;
    const AdValue paid{"USD", core->script.banner.paidMicros};
    core->EmitBanner(
        delay, id_, "OnBannerAdLoaded",
        [raw, id] {
          // The banner becomes loaded at delivery, under the same lock as the destroyed check, so
          // Screen does not show it before then and a destroyed banner never appears.
          auto& loaded = raw->banners.at(id);
          loaded.loaded = true;
          raw->Trace(std::string("banner shown at the ") +
                     (loaded.position == AdPosition::Top ? "top" : "bottom"));
        },
        [](const BannerViewEvents& e) {
          if (e.onBannerAdLoaded) e.onBannerAdLoaded();
        });
    core->EmitBanner(delay, id_, "OnAdImpressionRecorded", {}, [](const BannerViewEvents& e) {
      if (e.onAdImpressionRecorded) e.onAdImpressionRecorded();
    });
    core->EmitBanner(delay, id_, "OnAdPaid", {}, [paid](const BannerViewEvents& e) {
      if (e.onAdPaid) e.onAdPaid(paid);
    });
  }

  void Destroy() override {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    auto& banner = core->banners.at(id_);
    core->Record("BannerView.Destroy", {banner.adUnitId});
    if (!banner.destroyed && banner.loaded) core->Trace("banner removed");
    // The flag makes EmitBanner drop events still in the queue, and clearing the handlers lets go
    // of what they captured.
    banner.destroyed = true;
    banner.events = {};
  }

 private:
  std::weak_ptr<Core> core_;
  int id_;
};

// Shared by the interstitial and the rewarded ad objects.
class SimFullscreenAd {
 public:
  SimFullscreenAd(std::weak_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}

  void SetEventHandlers(FullScreenContentEvents events) {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    auto& ad = core->ads.at(id_);
    core->Record(std::string(core->KindName(ad)) + ".SetEventHandlers", {ad.adUnitId});
    ad.events = std::move(events);
  }

  bool CanShowAd() {
    auto core = core_.lock();
    if (!core) return false;
    std::lock_guard lock(core->mutex);
    auto& ad = core->ads.at(id_);
    core->Record(std::string(core->KindName(ad)) + ".CanShowAd", {ad.adUnitId});
    return core->CanShowLocked(id_);
  }

  void Show(std::function<void(const AdNetworkReward&)> onReward) {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    core->ShowLocked(id_, std::move(onReward));
  }

  void Destroy() {
    auto core = core_.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    auto& ad = core->ads.at(id_);
    core->Record(std::string(core->KindName(ad)) + ".Destroy", {ad.adUnitId});
    ad.destroyed = true;
    ad.events = {};
    ad.onReward = {};
    // Closes the overlay only if this ad is the one in it. No closed event follows: the ad is
    // already marked destroyed, and EmitAd would drop it.
    if (core->overlayAdId == id_ && core->overlay.IsOpen()) core->overlay.Close();
  }

 private:
  std::weak_ptr<Core> core_;
  int id_;
};

class SimInterstitialAd final : public InterstitialAd {
 public:
  SimInterstitialAd(std::weak_ptr<Core> core, int id) : ad_(std::move(core), id) {}
  void SetEventHandlers(FullScreenContentEvents events) override {
    ad_.SetEventHandlers(std::move(events));
  }
  bool CanShowAd() override { return ad_.CanShowAd(); }
  void Show() override { ad_.Show({}); }
  void Destroy() override { ad_.Destroy(); }

 private:
  SimFullscreenAd ad_;
};

class SimRewardedAd final : public RewardedAd {
 public:
  SimRewardedAd(std::weak_ptr<Core> core, int id) : ad_(std::move(core), id) {}
  void SetEventHandlers(FullScreenContentEvents events) override {
    ad_.SetEventHandlers(std::move(events));
  }
  bool CanShowAd() override { return ad_.CanShowAd(); }
  void Show(std::function<void(const AdNetworkReward&)> onReward) override {
    ad_.Show(std::move(onReward));
  }
  void Destroy() override { ad_.Destroy(); }

 private:
  SimFullscreenAd ad_;
};

}  // namespace

// Settles the result at the time of the call and creates the ad only when the completion is due,
// so `ads` holds no record for a load still under way.
template <class Ad, class Callback>
void AdNetworkSdkSimulator::Core::LoadFullscreen(bool rewarded, const std::string& adUnitId,
                                                 Callback onLoaded, std::weak_ptr<Core> self) {
  std::lock_guard lock(mutex);
  Record(rewarded ? "LoadRewardedAd" : "LoadInterstitialAd", {adUnitId});
  AdKindScript& kindScript = rewarded ? script.rewarded : script.interstitial;
  const double delay = kindScript.latency.Draw(random);
  std::optional<AdError> error;
  bool fills = false;
  if (!initialized) {
    error = AdError{0, "The SDK is not initialized."};
  } else if (adUnitId.empty()) {
    error = AdError{1, "Invalid request: the ad unit id is empty."};
  } else {
    const AdLoadOutcome outcome = kindScript.loads.Next();
    switch (outcome.Resolve(random)) {
      case AdLoadOutcome::Result::Fill:
        fills = true;
        break;
      case AdLoadOutcome::Result::Fail:
        error.emplace();
        ToAdError(outcome.error, *error);
        break;
      // Neither flag nor error is set, so the completion gets no ad and no error.
      case AdLoadOutcome::Result::Empty:
        break;
    }
  }
  const char* eventName = rewarded ? "RewardedAdLoadCompleted" : "InterstitialAdLoadCompleted";
  dispatcher.Post(delay, [this, fills, error, adUnitId, rewarded, eventName,
                          onLoaded = std::move(onLoaded), self = std::move(self)] {
    std::shared_ptr<Ad> ad;
    if (fills) {
      // The lock ends with this block, so onLoaded below may call Show on the new ad straight
      // away.
      std::lock_guard lock(mutex);
      const int id = nextId++;
      ads[id] = AdRecord{rewarded, adUnitId, {}, {}, false, false};
      // Ad is fixed at compile time; a plain if would have to compile both assignments, and one of
      // them converts between unrelated ad types.
      if constexpr (std::is_same_v<Ad, RewardedAd>) {
        ad = std::make_shared<SimRewardedAd>(self, id);
      } else {
        ad = std::make_shared<SimInterstitialAd>(self, id);
      }
    }
    calls.RecordEvent(eventName,
                      {adUnitId, fills   ? "ad"
                                 : error ? "error " + std::to_string(error->code)
                                         : "neither"},
                      Now());
    if (onLoaded) onLoaded(ad, error);
  });
}

AdNetworkSdkSimulator::AdNetworkSdkSimulator(AdNetworkSdkSimulatorOptions options)
    : core_(std::make_shared<Core>(options)) {}

AdNetworkSdkSimulator::~AdNetworkSdkSimulator() {
  // Queued tasks hold raw pointers to Core, and an ad object in the middle of a call can keep Core
  // alive past this point, so the dispatcher is stopped here and not left to Core's destruction.
  core_->dispatcher.Shutdown();
}

void AdNetworkSdkSimulator::Initialize(
    std::function<void(const InitializationStatus&)> onComplete) {
  std::lock_guard lock(core_->mutex);
  core_->Record("Initialize", {});
  const double delay = core_->script.initLatency.Draw(core_->random);
  Core* core = core_.get();
  core_->dispatcher.Post(delay, [core, onComplete = std::move(onComplete)] {
    {
      std::lock_guard lock(core->mutex);
      // Set at completion, before onComplete runs: a load made earlier fails as not initialised,
      // and one made inside onComplete passes that check.
      core->initialized = true;
    }
    core->calls.RecordEvent("InitializationComplete", {}, core->Now());
    core->Trace("initialised");
    if (onComplete) onComplete(InitializationStatus{true});
  });
}

void AdNetworkSdkSimulator::ExecuteInUpdate(std::function<void()> action) {
  std::function<void(std::function<void()>)> executor;
  {
    std::lock_guard lock(core_->mutex);
    core_->Record("ExecuteInUpdate", {});
    if (!core_->updateExecutor) {
      core_->updateActions.push_back(std::move(action));
      return;
    }
    executor = core_->updateExecutor;
  }
  // Called with the mutex released, because an executor may run the action at once and the action
  // may call the SDK.
  executor(std::move(action));
}

int AdNetworkSdkSimulator::RunUpdateActions() {
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(core_->mutex);
    // Swapping empties the queue first, so an action that queues another leaves it for the next
    // call instead of growing the list being walked. The result counts empty actions too.
    actions.swap(core_->updateActions);
  }
  for (auto& action : actions)
    if (action) action();
  return static_cast<int>(actions.size());
}

std::shared_ptr<BannerView> AdNetworkSdkSimulator::CreateBannerView(const std::string& adUnitId,
                                                                    AdSize size,
                                                                    AdPosition position) {
  std::lock_guard lock(core_->mutex);
  core_->Record("CreateBannerView",
                {adUnitId, std::to_string(size.width) + "x" + std::to_string(size.height),
                 ToString(position)});
  const int id = core_->nextId++;
  core_->banners[id] = Core::BannerRecord{adUnitId, size, position, {}, false, false};
  return std::make_shared<SimBannerView>(core_, id);
}

void AdNetworkSdkSimulator::LoadInterstitialAd(const std::string& adUnitId, const AdRequest&,
                                               InterstitialLoadCallback onLoaded) {
  core_->LoadFullscreen<InterstitialAd>(false, adUnitId, std::move(onLoaded), core_);
}

void AdNetworkSdkSimulator::LoadRewardedAd(const std::string& adUnitId, const AdRequest&,
                                           RewardedLoadCallback onLoaded) {
  core_->LoadFullscreen<RewardedAd>(true, adUnitId, std::move(onLoaded), core_);
}

const SdkCallLog& AdNetworkSdkSimulator::calls() const {
  return core_->calls;
}
SdkDispatcher& AdNetworkSdkSimulator::dispatcher() {
  return core_->dispatcher;
}
void AdNetworkSdkSimulator::Advance(double ms) {
  core_->dispatcher.Advance(ms);
}

bool AdNetworkSdkSimulator::IsInitialized() const {
  std::lock_guard lock(core_->mutex);
  return core_->initialized;
}

int AdNetworkSdkSimulator::LiveBannerCount() const {
  std::lock_guard lock(core_->mutex);
  int count = 0;
  for (const auto& [id, banner] : core_->banners) count += banner.destroyed ? 0 : 1;
  return count;
}

AdScreenState AdNetworkSdkSimulator::Screen() const {
  std::lock_guard lock(core_->mutex);
  AdScreenState screen;
  for (const auto& [id, banner] : core_->banners) {
    if (banner.destroyed || !banner.loaded) continue;
    BannerState state;
    state.kind = "Banner";
    state.adUnitId = banner.adUnitId;
    state.position = banner.position == AdPosition::Top ? AdScreenPosition::TopCenter
                                                        : AdScreenPosition::BottomCenter;
    state.widthDp = banner.size.width;
    state.heightDp = banner.size.height;
    screen.banners.push_back(state);
  }
  const double now = core_->Now();
  // Show opens the overlay before its delay has passed, so until startMs the ad is left out.
  if (now >= core_->overlay.showing().startMs) screen.overlay = core_->overlay.State(now);
  return screen;
}

bool AdNetworkSdkSimulator::UserClose() {
  std::lock_guard lock(core_->mutex);
  if (!core_->overlay.CanClose(core_->Now())) return false;
  core_->CloseLocked();
  return true;
}

bool AdNetworkSdkSimulator::UserWatchToEnd() {
  std::lock_guard lock(core_->mutex);
  if (!core_->overlay.IsOpen() || core_->Now() < core_->overlay.showing().startMs) return false;
  // An ad already at its end still returns true but does not run the countdown's end again.
  if (!core_->overlay.WatchedToEnd()) core_->EndCountdownLocked();
  return true;
}

bool AdNetworkSdkSimulator::UserClickAd() {
  std::lock_guard lock(core_->mutex);
  if (!core_->overlay.IsOpen() || core_->Now() < core_->overlay.showing().startMs) return false;
  core_->EmitAd(0, core_->overlayAdId, "OnAdClicked", [](const FullScreenContentEvents& e) {
    if (e.onAdClicked) e.onAdClicked();
  });
  return true;
}

bool AdNetworkSdkSimulator::UserClickBanner() {
  std::lock_guard lock(core_->mutex);
  // The map is ordered by id, so the click lands on the oldest live banner that has loaded. Opened
  // and closed are queued with no delay, as if the user came straight back.
  for (const auto& [id, banner] : core_->banners) {
    if (banner.destroyed || !banner.loaded) continue;
    core_->EmitBanner(0, id, "OnAdClicked", {}, [](const BannerViewEvents& e) {
      if (e.onAdClicked) e.onAdClicked();
    });
    core_->EmitBanner(0, id, "OnAdFullScreenContentOpened", {}, [](const BannerViewEvents& e) {
      if (e.onAdFullScreenContentOpened) e.onAdFullScreenContentOpened();
    });
    core_->EmitBanner(0, id, "OnAdFullScreenContentClosed", {}, [](const BannerViewEvents& e) {
      if (e.onAdFullScreenContentClosed) e.onAdFullScreenContentClosed();
    });
    return true;
  }
  return false;
}

}  // namespace platform::sdk
