/*
 * Simulates the ad-mediation SDK with scripted outcomes instead of real ads. A public call records
 * itself, decides its outcome under mutex_ and hands the resulting events to Emit, which delivers
 * them later through the dispatcher. InitializeSdk must have completed before loads can succeed,
 * and a full-screen ad must be loaded before ShowAd opens it in overlay_. From there timers or the
 * User methods bring it to its end and close it. Banners and MRECs live in adViews_ and pay one
 * impression once both loaded and shown.
 */
#include "platform/sdk/MediationSdkSimulator.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace platform::sdk {

namespace {

bool IsFullscreen(MediationAdKind kind) {
  return kind == MediationAdKind::Interstitial || kind == MediationAdKind::Rewarded ||
         kind == MediationAdKind::RewardedInterstitial;
}

bool IsRewarded(MediationAdKind kind) {
  return kind == MediationAdKind::Rewarded || kind == MediationAdKind::RewardedInterstitial;
}

// An empty name parses to nullopt, so the fallback applies, and an empty message becomes the
// code's name: an empty scripted error with fallback NoFill gives code NoFill and message
// "NoFill".
MediationErrorInfo ToError(const ScriptedError& scripted, MediationErrorCode fallback) {
  MediationErrorInfo error;
  error.code = ParseMediationErrorCode(scripted.name).value_or(fallback);
  error.message = scripted.message.empty() ? ToString(error.code) : scripted.message;
  return error;
}

// Keeps the key itself out of the call log while still showing that one was set: 12 characters
// give "<redacted 12 chars>", and an empty key stays empty.
std::string Redacted(const std::string& secret) {
  return secret.empty() ? "" : "<redacted " + std::to_string(secret.size()) + " chars>";
}

const char* ToString(MediationAdViewPosition position) {
  return position == MediationAdViewPosition::TopCenter ? "TopCenter" : "BottomCenter";
}

}  // namespace

MediationSdkSimulator::MediationSdkSimulator(MediationSdkSimulatorOptions options)
    : log_(options.log),
      script_(std::move(options.script)),
      random_(options.seed),
      dispatcher_(options.delivery) {}

MediationSdkSimulator::~MediationSdkSimulator() {
  // Posted tasks capture this, so the dispatcher is stopped before the members they use are
  // destroyed.
  dispatcher_.Shutdown();
}

// Returns a reference so that Next() on loads and shows works on the simulator's own script and
// not on a copy.
AdKindScript& MediationSdkSimulator::ScriptFor(MediationAdKind kind) {
  switch (kind) {
    case MediationAdKind::Interstitial:
      return script_.interstitial;
    case MediationAdKind::Rewarded:
      return script_.rewarded;
    case MediationAdKind::RewardedInterstitial:
      return script_.rewardedInterstitial;
    case MediationAdKind::Banner:
      return script_.banner;
    case MediationAdKind::MRec:
      return script_.mrec;
  }
  return script_.interstitial;
}

MediationAdInfo MediationSdkSimulator::Info(const std::string& adUnitId,
                                            const std::string& placement) const {
  return MediationAdInfo{adUnitId, "Simulated", placement, 0.0};
}

void MediationSdkSimulator::Record(std::string name, std::vector<std::string> args) {
  calls_.RecordCall(std::move(name), std::move(args), Now());
}

void MediationSdkSimulator::Trace(const std::string& text) const {
  if (log_) log_->Info("Mediation SDK simulator: " + text);
}

// Posts one event. The subscribers are looked up at delivery, so a handler added after the call
// but before the delay has passed still gets the event. name and args go to the call log; invoke
// picks the matching handler and must allow for it being absent.
void MediationSdkSimulator::Emit(double delayMs, MediationAdKind kind, std::string name,
                                 std::vector<std::string> args, std::function<void()> apply,
                                 Invoke invoke) {
  dispatcher_.Post(delayMs, [this, kind, name = std::move(name), args = std::move(args),
                             apply = std::move(apply), invoke = std::move(invoke)]() mutable {
    std::vector<MediationAdEvents> handlers;
    {
      std::lock_guard lock(mutex_);
      // Runs before any handler, so that IsAdReady is already true inside onAdLoaded. mutex_ is
      // held here, so apply must not call a method that locks it.
      if (apply) apply();
      for (const auto& [id, subscriber] : subscribers_)
        if (subscriber.first == kind) handlers.push_back(subscriber.second);
    }
    calls_.RecordEvent(std::move(name), std::move(args), Now());
    // Works on copies, without the lock: handlers may load, show or unsubscribe, all of which take
    // mutex_. A handler removed during this loop is still called for this event.
    for (const auto& events : handlers) invoke(events);
  });
}

void MediationSdkSimulator::EmitLoadFailed(double delayMs, MediationAdKind kind,
                                           const std::string& adUnitId, MediationErrorInfo error) {
  // No state change is passed: a failed load leaves an ad that was already ready as it is.
  Emit(delayMs, kind, "OnAdLoadFailed", {ToString(kind), adUnitId, ToString(error.code)}, {},
       [adUnitId, error](const MediationAdEvents& e) {
         if (e.onAdLoadFailed) e.onAdLoadFailed(adUnitId, error);
       });
}

void MediationSdkSimulator::EmitDisplayFailed(double delayMs, MediationAdKind kind,
                                              const std::string& adUnitId, MediationErrorInfo error,
                                              MediationAdInfo info) {
  Emit(delayMs, kind, "OnAdDisplayFailed", {ToString(kind), adUnitId, ToString(error.code)}, {},
       [adUnitId, error, info](const MediationAdEvents& e) {
         if (e.onAdDisplayFailed) e.onAdDisplayFailed(adUnitId, error, info);
       });
}

MediationSubscription MediationSdkSimulator::SubscribeSdkInitialized(
    std::function<void(const MediationSdkConfiguration&)> handler) {
  std::lock_guard lock(mutex_);
  Record("SubscribeSdkInitialized", {});
  // Both kinds of subscription take their ids from this one counter, so an id is present in at
  // most one of the two maps.
  const MediationSubscription id = nextSubscription_++;
  initSubscribers_.emplace(id, std::move(handler));
  return id;
}

MediationSubscription MediationSdkSimulator::Subscribe(MediationAdKind kind,
                                                       MediationAdEvents handlers) {
  std::lock_guard lock(mutex_);
  Record("Subscribe", {ToString(kind)});
  const MediationSubscription id = nextSubscription_++;
  subscribers_.emplace(id, std::make_pair(kind, std::move(handlers)));
  return id;
}

void MediationSdkSimulator::Unsubscribe(MediationSubscription subscription) {
  std::lock_guard lock(mutex_);
  Record("Unsubscribe", {std::to_string(subscription)});
  // Erasing an absent id does nothing, so both maps can be tried without knowing which holds it.
  initSubscribers_.erase(subscription);
  subscribers_.erase(subscription);
}

void MediationSdkSimulator::SetSdkKey(const std::string& sdkKey) {
  std::lock_guard lock(mutex_);
  Record("SetSdkKey", {Redacted(sdkKey)});
  sdkKey_ = sdkKey;
}

void MediationSdkSimulator::InitializeSdk() {
  std::lock_guard lock(mutex_);
  Record("InitializeSdk", {});
  const double delay = script_.initLatency.Draw(random_);
  dispatcher_.Post(delay, [this] {
    std::vector<std::function<void(const MediationSdkConfiguration&)>> handlers;
    MediationSdkConfiguration configuration;
    {
      std::lock_guard lock(mutex_);
      // Set at completion, not at the call: an ad loaded before this task runs is still refused as
      // not initialised. It comes before the handlers, so they can load ads at once.
      initialized_ = script_.initSucceeds;
      configuration = {script_.initSucceeds, script_.countryCode};
      for (const auto& [id, handler] : initSubscribers_) handlers.push_back(handler);
    }
    calls_.RecordEvent("OnSdkInitialized",
                       {configuration.isSuccessfullyInitialized ? "ok" : "failed"}, Now());
    Trace(configuration.isSuccessfullyInitialized ? "initialised" : "initialisation failed");
    // Called outside the lock, because an initialisation handler will typically call LoadAd or
    // CreateBanner, which take mutex_.
    for (const auto& handler : handlers)
      if (handler) handler(configuration);
  });
}

void MediationSdkSimulator::LoadAd(MediationAdKind kind, const std::string& adUnitId) {
  std::lock_guard lock(mutex_);
  Record("LoadAd", {ToString(kind), adUnitId});
  if (!IsFullscreen(kind)) {
    Trace(std::string("LoadAd ignored: ") + ToString(kind) + " is not a full-screen kind");
    return;
  }
  AdKindScript& kindScript = ScriptFor(kind);
  // Drawn before the checks, so refusals also arrive as events after the kind's latency.
  const double delay = kindScript.latency.Draw(random_);
  if (!initialized_) {
    EmitLoadFailed(delay, kind, adUnitId,
                   {MediationErrorCode::Unspecified, "The SDK is not initialized."});
    return;
  }
  if (adUnitId.empty()) {
    EmitLoadFailed(delay, kind, adUnitId,
                   {MediationErrorCode::InvalidConfiguration, "The ad unit id is empty."});
    return;
  }
  // A load refused above does not reach this, so it uses up no scripted outcome.
  const AdLoadOutcome outcome = kindScript.loads.Next();
  // Every result other than Fill is reported as a failed load, with NoFill when the script names
  // no code.
  if (outcome.Resolve(random_) != AdLoadOutcome::Result::Fill) {
    EmitLoadFailed(delay, kind, adUnitId, ToError(outcome.error, MediationErrorCode::NoFill));
    return;
  }
  // The placement is known only when the ad is shown, so it is empty here.
  const MediationAdInfo info = Info(adUnitId, "");
  const Key key{kind, adUnitId};
  // The ad becomes ready when the event is delivered, so IsAdReady stays false during the latency.
  Emit(
      delay, kind, "OnAdLoaded", {ToString(kind), adUnitId}, [this, key] { readyAds_.insert(key); },
      [adUnitId, info](const MediationAdEvents& e) {
        if (e.onAdLoaded) e.onAdLoaded(adUnitId, info);
      });
}

bool MediationSdkSimulator::IsAdReady(MediationAdKind kind, const std::string& adUnitId) {
  std::lock_guard lock(mutex_);
  Record("IsAdReady", {ToString(kind), adUnitId});
  return initialized_ && readyAds_.count({kind, adUnitId}) > 0;
}

void MediationSdkSimulator::ShowAd(MediationAdKind kind, const std::string& adUnitId,
                                   const std::string& placement, const std::string& customData) {
  std::lock_guard lock(mutex_);
  Record("ShowAd", {ToString(kind), adUnitId, placement, customData});
  if (!IsFullscreen(kind)) {
    Trace(std::string("ShowAd ignored: ") + ToString(kind) + " is not a full-screen kind");
    return;
  }
  AdKindScript& kindScript = ScriptFor(kind);
  const double delay = kindScript.latency.Draw(random_);
  const MediationAdInfo info = Info(adUnitId, placement);
  const Key key{kind, adUnitId};
  // Tested before the open overlay: showing a unit that is not loaded while another ad is open
  // reports FullscreenAdNotReady, not FullscreenAdAlreadyShowing.
  if (!initialized_ || readyAds_.count(key) == 0) {
    EmitDisplayFailed(delay, kind, adUnitId,
                      {MediationErrorCode::FullscreenAdNotReady, "No ad is ready to show."}, info);
    return;
  }
  // The refused ad stays in readyAds_ and can be shown once the current one has closed.
  if (overlay_.IsOpen()) {
    EmitDisplayFailed(
        delay, kind, adUnitId,
        {MediationErrorCode::FullscreenAdAlreadyShowing, "Another ad is already showing."}, info);
    return;
  }
  // One load pays for one show. The ad is removed before the outcome is known, so a scripted
  // display failure also needs a new load.
  readyAds_.erase(key);
  const AdShowOutcome outcome = kindScript.shows.Next();
  if (outcome.displayFails) {
    EmitDisplayFailed(delay, kind, adUnitId,
                      ToError(outcome.error, MediationErrorCode::AdDisplayFailed), info);
    return;
  }
  const bool rewarded = IsRewarded(kind);
  AdOverlay::Showing showing;
  showing.kind = ToString(kind);
  showing.adUnitId = adUnitId;
  showing.rewarded = rewarded;
  // The overlay opens at once, which blocks a second ShowAd, but the ad starts only after the
  // latency: a call at 1000 ms with a 200 ms delay starts at 1200 ms.
  showing.startMs = Now() + delay;
  showing.durationMs = kindScript.durationMs;
  // Without a scripted value a rewarded ad can be closed from its start, while an interstitial of
  // 5000 ms can be closed only after 5000 ms.
  showing.closableAfterMs =
      kindScript.closableAfterMs.value_or(rewarded ? 0.0 : showing.durationMs);
  showing.outcome = outcome;
  // The tasks posted below carry this token, so they can tell whether their own ad is still the
  // one open.
  const std::uint64_t token = overlay_.Open(showing);
  overlayKind_ = kind;
  Trace(showing.kind + " showing");

  MediationAdInfo paidInfo = info;
  // The script gives millionths: paidMicros of 12500 becomes a revenue of 0.0125.
  paidInfo.revenue = static_cast<double>(kindScript.paidMicros) / 1e6;
  Emit(delay, kind, "OnAdDisplayed", {ToString(kind), adUnitId}, {},
       [adUnitId, info](const MediationAdEvents& e) {
         if (e.onAdDisplayed) e.onAdDisplayed(adUnitId, info);
       });
  Emit(delay, kind, "OnAdRevenuePaid", {ToString(kind), adUnitId}, {},
       [adUnitId, paidInfo](const MediationAdEvents& e) {
         if (e.onAdRevenuePaid) e.onAdRevenuePaid(adUnitId, paidInfo);
       });
  dispatcher_.Post(delay + showing.durationMs, [this, token] { CountdownEnded(token); });
  if (outcome.user == UserBehaviour::CloseEarly) {
    // The user cannot close before the ad allows it: closeAfterMs 1000 with closableAfterMs 3000
    // closes at 3000. A time that reaches the full duration is no early close, so nothing is
    // posted for it.
    const double closeAt = std::max(outcome.closeAfterMs, showing.closableAfterMs);
    if (closeAt < showing.durationMs) {
      dispatcher_.Post(delay + closeAt, [this, token] {
        std::lock_guard lock(mutex_);
        if (overlay_.IsCurrent(token)) CloseLocked();
      });
    }
  }
}

void MediationSdkSimulator::CountdownEnded(std::uint64_t token) {
  std::lock_guard lock(mutex_);
  // Drops a timer whose ad has already closed, or whose end UserWatchToEnd brought forward;
  // otherwise the reward would be given a second time.
  if (!overlay_.IsCurrent(token) || overlay_.WatchedToEnd()) return;
  EndCountdownLocked();
}

// The caller must hold mutex_ and must have checked that the end was not reached before. An ad
// closed early never comes through here, so it earns no reward.
void MediationSdkSimulator::EndCountdownLocked() {
  overlay_.MarkWatchedToEnd();
  const AdOverlay::Showing& showing = overlay_.showing();
  if (showing.rewarded && showing.outcome.reward && !showing.outcome.rewardAfterClose) {
    // Copied because the event is delivered later, when the overlay may hold another ad.
    const std::string adUnitId = showing.adUnitId;
    const MediationAdInfo info = Info(adUnitId, "");
    Emit(0, overlayKind_, "OnAdReceivedReward", {ToString(overlayKind_), adUnitId}, {},
         [adUnitId, info](const MediationAdEvents& e) {
           if (e.onAdReceivedReward) e.onAdReceivedReward(adUnitId, {"coins", 1}, info);
         });
  }
  // Comes after the reward event has been posted. Any other behaviour leaves the ad open, for
  // UserClose to end.
  if (showing.outcome.user == UserBehaviour::WatchToEnd) CloseLocked();
}

void MediationSdkSimulator::CloseLocked() {
  // A copy, taken together with the watched flag before Close(), because both are still needed
  // afterwards. The caller must hold mutex_.
  const AdOverlay::Showing showing = overlay_.showing();
  const bool watched = overlay_.WatchedToEnd();
  overlay_.Close();
  Trace(showing.kind + (watched ? " closed after the end" : " closed early"));
  const MediationAdKind kind = overlayKind_;
  const std::string adUnitId = showing.adUnitId;
  const MediationAdInfo info = Info(adUnitId, "");
  Emit(0, kind, "OnAdHidden", {ToString(kind), adUnitId}, {},
       [adUnitId, info](const MediationAdEvents& e) {
         if (e.onAdHidden) e.onAdHidden(adUnitId, info);
       });
  // The late reward needs an ad watched to its end. EndCountdownLocked tests rewardAfterClose the
  // other way round, so one ad gives at most one reward. A rewardDelayMs of 300 posts it 300 ms
  // after the close, with OnAdHidden posted at 0.
  if (showing.rewarded && watched && showing.outcome.reward && showing.outcome.rewardAfterClose) {
    Emit(showing.outcome.rewardDelayMs, kind, "OnAdReceivedReward", {ToString(kind), adUnitId}, {},
         [adUnitId, info](const MediationAdEvents& e) {
           if (e.onAdReceivedReward) e.onAdReceivedReward(adUnitId, {"coins", 1}, info);
         });
  }
}

bool MediationSdkSimulator::UserClose() {
  std::lock_guard lock(mutex_);
  if (!overlay_.CanClose(Now())) return false;
  CloseLocked();
  return true;
}

// Jumps to the end of the countdown by the same path as the timer, which later finds the end
// already marked or the ad gone. It fails when no ad is open or the ad is still within its
// latency; a repeat on an open ad returns true and changes nothing.
bool MediationSdkSimulator::UserWatchToEnd() {
  std::lock_guard lock(mutex_);
  if (!overlay_.IsOpen() || Now() < overlay_.showing().startMs) return false;
  if (!overlay_.WatchedToEnd()) EndCountdownLocked();
  return true;
}

bool MediationSdkSimulator::UserClickAd() {
  std::lock_guard lock(mutex_);
  // During the latency the overlay is open but nothing is on screen yet to click.
  if (!overlay_.IsOpen() || Now() < overlay_.showing().startMs) return false;
  const std::string adUnitId = overlay_.showing().adUnitId;
  const MediationAdInfo info = Info(adUnitId, "");
  Emit(0, overlayKind_, "OnAdClicked", {ToString(overlayKind_), adUnitId}, {},
       [adUnitId, info](const MediationAdEvents& e) {
         if (e.onAdClicked) e.onAdClicked(adUnitId, info);
       });
  return true;
}

bool MediationSdkSimulator::UserClickBanner(MediationAdKind kind) {
  std::lock_guard lock(mutex_);
  for (const auto& [key, view] : adViews_) {
    // Only a view that is loaded and shown can be clicked. The first match takes the click and
    // ends the loop.
    if (key.first != kind || !view.loaded || !view.shown) continue;
    const std::string adUnitId = key.second;
    const MediationAdInfo info = Info(adUnitId, "");
    Emit(0, kind, "OnAdClicked", {ToString(kind), adUnitId}, {},
         [adUnitId, info](const MediationAdEvents& e) {
           if (e.onAdClicked) e.onAdClicked(adUnitId, info);
         });
    return true;
  }
  return false;
}

// Shared by CreateBanner and CreateMRec, which hold mutex_ when they call it.
void MediationSdkSimulator::CreateAdView(MediationAdKind kind, const std::string& adUnitId,
                                         MediationAdViewPosition position) {
  Record(kind == MediationAdKind::Banner ? "CreateBanner" : "CreateMRec",
         {adUnitId, ToString(position)});
  const Key key{kind, adUnitId};
  AdView& view = adViews_[key];
  // Creating a view again for the same ad unit starts afresh: the loaded, shown and paid flags and
  // the background are all reset.
  view = AdView{};
  view.kind = kind;
  view.position = position;
  AdKindScript& kindScript = ScriptFor(kind);
  const double delay = kindScript.latency.Draw(random_);
  if (!initialized_) {
    EmitLoadFailed(delay, kind, adUnitId,
                   {MediationErrorCode::Unspecified, "The SDK is not initialized."});
    return;
  }
  const AdLoadOutcome outcome = kindScript.loads.Next();
  // The empty id is tested first, so Resolve() draws no random number for it, although the
  // scripted outcome above has been taken.
  if (adUnitId.empty() || outcome.Resolve(random_) != AdLoadOutcome::Result::Fill) {
    EmitLoadFailed(delay, kind, adUnitId,
                   adUnitId.empty() ? MediationErrorInfo{MediationErrorCode::InvalidConfiguration,
                                                         "The ad unit id is empty."}
                                    : ToError(outcome.error, MediationErrorCode::NoFill));
    return;
  }
  const MediationAdInfo info = Info(adUnitId, "");
  Emit(
      delay, kind, "OnAdLoaded", {ToString(kind), adUnitId},
      [this, key] {
        auto it = adViews_.find(key);
        if (it == adViews_.end()) return;
        it->second.loaded = true;
        // Covers a view that was shown before its load finished; one shown after loading pays
        // through SetAdViewShown instead.
        PayImpressionIfVisible(key);
      },
      [adUnitId, info](const MediationAdEvents& e) {
        if (e.onAdLoaded) e.onAdLoaded(adUnitId, info);
      });
}

// The caller must hold mutex_, and the key must be in adViews_, since at() throws otherwise. The
// flag makes each created view pay once, so hiding and showing it again raises no second revenue
// event.
void MediationSdkSimulator::PayImpressionIfVisible(const Key& key) {
  AdView& view = adViews_.at(key);
  if (!view.loaded || !view.shown || view.impressionPaid) return;
  view.impressionPaid = true;
  const std::string adUnitId = key.second;
  MediationAdInfo info = Info(adUnitId, "");
  info.revenue = static_cast<double>(ScriptFor(key.first).paidMicros) / 1e6;
  // Calling this under the lock is fine because Emit only posts; the lock is taken again when the
  // task runs.
  Emit(0, key.first, "OnAdRevenuePaid", {ToString(key.first), adUnitId}, {},
       [adUnitId, info](const MediationAdEvents& e) {
         if (e.onAdRevenuePaid) e.onAdRevenuePaid(adUnitId, info);
       });
}

void MediationSdkSimulator::SetAdViewShown(MediationAdKind kind, const std::string& adUnitId,
                                           bool shown, const char* callName) {
  std::lock_guard lock(mutex_);
  Record(callName, {adUnitId});
  auto it = adViews_.find({kind, adUnitId});
  if (it == adViews_.end()) {
    Trace(std::string(callName) + " ignored: no " + ToString(kind) +
          " was created for that ad unit");
    return;
  }
  // Hiding passes through here as well, and the payment check then returns early because shown is
  // false.
  it->second.shown = shown;
  Trace(std::string(ToString(kind)) + (shown ? " shown" : " hidden"));
  PayImpressionIfVisible(it->first);
}

void MediationSdkSimulator::CreateBanner(const std::string& adUnitId,
                                         MediationAdViewPosition position) {
  std::lock_guard lock(mutex_);
  CreateAdView(MediationAdKind::Banner, adUnitId, position);
}

void MediationSdkSimulator::SetBannerBackgroundColor(const std::string& adUnitId,
                                                     engine::Color color) {
  std::lock_guard lock(mutex_);
  // Recorded even when no such banner exists. The colour has to be set after CreateBanner, which
  // resets the background.
  Record("SetBannerBackgroundColor",
         {adUnitId, std::to_string(color.r) + " " + std::to_string(color.g) + " " +
                        std::to_string(color.b) + " " + std::to_string(color.a)});
  auto it = adViews_.find({MediationAdKind::Banner, adUnitId});
  if (it != adViews_.end()) it->second.background = color;
}

void MediationSdkSimulator::ShowBanner(const std::string& adUnitId) {
  SetAdViewShown(MediationAdKind::Banner, adUnitId, true, "ShowBanner");
}

void MediationSdkSimulator::HideBanner(const std::string& adUnitId) {
  SetAdViewShown(MediationAdKind::Banner, adUnitId, false, "HideBanner");
}

void MediationSdkSimulator::CreateMRec(const std::string& adUnitId,
                                       MediationAdViewPosition position) {
  std::lock_guard lock(mutex_);
  CreateAdView(MediationAdKind::MRec, adUnitId, position);
}

void MediationSdkSimulator::ShowMRec(const std::string& adUnitId) {
  SetAdViewShown(MediationAdKind::MRec, adUnitId, true, "ShowMRec");
}

void MediationSdkSimulator::HideMRec(const std::string& adUnitId) {
  SetAdViewShown(MediationAdKind::MRec, adUnitId, false, "HideMRec");
}

bool MediationSdkSimulator::IsInitialized() const {
  std::lock_guard lock(mutex_);
  return initialized_;
}

std::string MediationSdkSimulator::SdkKey() const {
  std::lock_guard lock(mutex_);
  return sdkKey_;
}

int MediationSdkSimulator::SubscriberCount(MediationAdKind kind) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(subscribers_.begin(), subscribers_.end(),
                                        [kind](const auto& s) { return s.second.first == kind; }));
}

int MediationSdkSimulator::SdkInitializedSubscriberCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(initSubscribers_.size());
}

AdScreenState MediationSdkSimulator::Screen() const {
  std::lock_guard lock(mutex_);
  AdScreenState screen;
  for (const auto& [key, view] : adViews_) {
    // A view that failed to load, is still loading or is hidden takes no place on the screen.
    if (!view.loaded || !view.shown) continue;
    BannerState banner;
    banner.kind = ToString(key.first);
    banner.adUnitId = key.second;
    banner.position = view.position == MediationAdViewPosition::TopCenter
                          ? AdScreenPosition::TopCenter
                          : AdScreenPosition::BottomCenter;
    // Sizes in dp: 300 by 250 for an MREC, 320 by 50 for a banner.
    banner.widthDp = key.first == MediationAdKind::MRec ? 300 : 320;
    banner.heightDp = key.first == MediationAdKind::MRec ? 250 : 50;
    banner.background = view.background;
    screen.banners.push_back(banner);
  }
  const double now = dispatcher_.NowMs();
  // An ad still within its latency is open in overlay_ but left out of the screen until startMs.
  if (now >= overlay_.showing().startMs) screen.overlay = overlay_.State(now);
  return screen;
}

}  // namespace platform::sdk
