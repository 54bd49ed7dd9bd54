#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/AdOverlay.h"
#include "platform/sdk/AdScreen.h"
#include "platform/sdk/MediationScript.h"
#include "platform/sdk/MediationSdk.h"
#include "platform/sdk/SdkCallLog.h"
#include "platform/sdk/SdkDispatcher.h"
#include "platform/sdk/SdkRandom.h"

namespace engine {
class Log;
}

namespace platform::sdk {

struct MediationSdkSimulatorOptions {
  SdkDelivery delivery = SdkDelivery::Threaded;
  std::uint64_t seed = 0;
  MediationScript script;
  engine::Log* log = nullptr;  // headless trace of what the simulated ads do; may be null
};

// Stands in for the mediation SDK. Every event is delivered through its dispatcher (a worker
// thread, or the caller of Advance() in manual mode), never inside the call that caused it.
// Outcomes come from the script; full-screen ads stay on screen until their countdown ends or a
// user (a test, the window front end, or the script's user behaviour) closes them.
class MediationSdkSimulator final : public MediationSdk {
 public:
  explicit MediationSdkSimulator(MediationSdkSimulatorOptions options);
  ~MediationSdkSimulator() override;

  MediationSubscription SubscribeSdkInitialized(
      std::function<void(const MediationSdkConfiguration&)> handler) override;
  MediationSubscription Subscribe(MediationAdKind kind, MediationAdEvents handlers) override;
  void Unsubscribe(MediationSubscription subscription) override;
  void SetSdkKey(const std::string& sdkKey) override;
  void InitializeSdk() override;
  void LoadAd(MediationAdKind kind, const std::string& adUnitId) override;
  bool IsAdReady(MediationAdKind kind, const std::string& adUnitId) override;
  void ShowAd(MediationAdKind kind, const std::string& adUnitId, const std::string& placement,
              const std::string& customData) override;
  void CreateBanner(const std::string& adUnitId, MediationAdViewPosition position) override;
  void SetBannerBackgroundColor(const std::string& adUnitId, engine::Color color) override;
  void ShowBanner(const std::string& adUnitId) override;
  void HideBanner(const std::string& adUnitId) override;
  void CreateMRec(const std::string& adUnitId, MediationAdViewPosition position) override;
  void ShowMRec(const std::string& adUnitId) override;
  void HideMRec(const std::string& adUnitId) override;

  // Recorded calls and delivered events. The SDK key is recorded redacted.
  const SdkCallLog& calls() const { return calls_; }
  SdkDispatcher& dispatcher() { return dispatcher_; }
  // Manual delivery: moves simulated time on, delivering what falls due.
  void Advance(double ms) { dispatcher_.Advance(ms); }

  bool IsInitialized() const;
  std::string SdkKey() const;
  int SubscriberCount(MediationAdKind kind) const;
  int SdkInitializedSubscriberCount() const;

  // What is on screen now, and the user's actions on it. Each returns false when there is
  // nothing it could act on (no ad showing, or not closable yet).
  AdScreenState Screen() const;
  bool UserClose();
  bool UserWatchToEnd();
  bool UserClickAd();
  bool UserClickBanner(MediationAdKind kind);

 private:
  struct AdView {
    MediationAdKind kind = MediationAdKind::Banner;
    MediationAdViewPosition position = MediationAdViewPosition::TopCenter;
    engine::Color background = engine::Color::clear();
    bool loaded = false;
    bool shown = false;
    bool impressionPaid = false;
  };
  using Key = std::pair<MediationAdKind, std::string>;
  using Invoke = std::function<void(const MediationAdEvents&)>;

  AdKindScript& ScriptFor(MediationAdKind kind);
  MediationAdInfo Info(const std::string& adUnitId, const std::string& placement) const;
  double Now() const { return dispatcher_.NowMs(); }
  void Record(std::string name, std::vector<std::string> args);
  // Delivers an event of `kind` after delayMs: `apply` (may be empty) updates state under the
  // lock first, then each subscriber of the kind is invoked outside it.
  void Emit(double delayMs, MediationAdKind kind, std::string name, std::vector<std::string> args,
            std::function<void()> apply, Invoke invoke);
  void EmitLoadFailed(double delayMs, MediationAdKind kind, const std::string& adUnitId,
                      MediationErrorInfo error);
  void EmitDisplayFailed(double delayMs, MediationAdKind kind, const std::string& adUnitId,
                         MediationErrorInfo error, MediationAdInfo info);
  void CreateAdView(MediationAdKind kind, const std::string& adUnitId,
                    MediationAdViewPosition position);
  void SetAdViewShown(MediationAdKind kind, const std::string& adUnitId, bool shown,
                      const char* callName);
  void PayImpressionIfVisible(const Key& key);  // locked
  void CountdownEnded(std::uint64_t token);
  void EndCountdownLocked();
  void CloseLocked();
  void Trace(const std::string& text) const;

  mutable std::mutex mutex_;
  engine::Log* log_;
  MediationScript script_;
  SdkRandom random_;
  SdkCallLog calls_;
  std::map<MediationSubscription, std::function<void(const MediationSdkConfiguration&)>>
      initSubscribers_;
  std::map<MediationSubscription, std::pair<MediationAdKind, MediationAdEvents>> subscribers_;
  MediationSubscription nextSubscription_ = 1;
  std::string sdkKey_;
  bool initialized_ = false;
  std::set<Key> readyAds_;
  std::map<Key, AdView> adViews_;
  AdOverlay overlay_;
  MediationAdKind overlayKind_ = MediationAdKind::Interstitial;
  SdkDispatcher dispatcher_;  // last: stopped first, before the state its tasks use
};

}  // namespace platform::sdk
