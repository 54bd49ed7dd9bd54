#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/sdk/AdNetworkScript.h"
#include "platform/sdk/AdNetworkSdk.h"
#include "platform/sdk/AdScreen.h"
#include "platform/sdk/SdkCallLog.h"
#include "platform/sdk/SdkDispatcher.h"

namespace engine {
class Log;
}

namespace platform::sdk {

struct AdNetworkSdkSimulatorOptions {
  SdkDelivery delivery = SdkDelivery::Threaded;
  std::uint64_t seed = 0;
  AdNetworkScript script;
  engine::Log* log = nullptr;  // headless trace of what the simulated ads do; may be null
  // Where ExecuteInUpdate hands its actions, normally the engine's main-thread queue. When empty
  // the actions wait until the owner calls RunUpdateActions() from its frame update.
  std::function<void(std::function<void()>)> updateExecutor;
};

// Stands in for the direct ad-network SDK. Completions, events and reward handlers are delivered
// through its dispatcher (a worker thread, or the caller of Advance() in manual mode), never
// inside the call that caused them. The ad objects it hands out stay safe to call after the
// simulator is gone (they then do nothing).
class AdNetworkSdkSimulator final : public AdNetworkSdk {
 public:
  explicit AdNetworkSdkSimulator(AdNetworkSdkSimulatorOptions options);
  ~AdNetworkSdkSimulator() override;
  AdNetworkSdkSimulator(const AdNetworkSdkSimulator&) = delete;
  AdNetworkSdkSimulator& operator=(const AdNetworkSdkSimulator&) = delete;

  void Initialize(std::function<void(const InitializationStatus&)> onComplete) override;
  void ExecuteInUpdate(std::function<void()> action) override;
  std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                               AdPosition position) override;
  void LoadInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                          InterstitialLoadCallback onLoaded) override;
  void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                      RewardedLoadCallback onLoaded) override;

  // Runs the actions that ExecuteInUpdate kept (no update executor given); returns how many ran.
  int RunUpdateActions();

  const SdkCallLog& calls() const;
  SdkDispatcher& dispatcher();
  void Advance(double ms);

  bool IsInitialized() const;
  int LiveBannerCount() const;  // created and not destroyed

  // What is on screen now, and the user's actions on it. Each returns false when there is
  // nothing it could act on (no ad showing, or not closable yet).
  AdScreenState Screen() const;
  bool UserClose();
  bool UserWatchToEnd();
  bool UserClickAd();
  bool UserClickBanner();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace platform::sdk
