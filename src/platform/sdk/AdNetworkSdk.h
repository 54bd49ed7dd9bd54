#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::sdk {

// The direct ad-network SDK as the game uses it: initialisation with a completion, a main-thread
// executor, a banner view, and interstitial and rewarded ads loaded by a static load with a
// completion that gets the ad or an error. A binding of the real SDK on a phone implements these
// interfaces; AdNetworkSdkSimulator stands in for it here.
//
// Completions, events and the reward handler may arrive on any thread.

struct AdRequest {};  // the default request; the game sets no options

struct AdError {
  int code = 0;
  std::string message;
};

struct AdValue {
  std::string currencyCode;
  std::int64_t value = 0;  // micros of the currency
};

struct AdNetworkReward {
  std::string type;
  double amount = 0.0;
};

struct InitializationStatus {
  bool complete = true;
};

struct AdSize {
  int width = 320;
  int height = 50;
  static constexpr AdSize Banner() { return {320, 50}; }
};

enum class AdPosition { Top, Bottom };

// Absent handlers are not called.
struct BannerViewEvents {
  std::function<void()> onBannerAdLoaded;
  std::function<void(const AdError&)> onBannerAdLoadFailed;
  std::function<void()> onAdImpressionRecorded;
  std::function<void()> onAdClicked;
  std::function<void()> onAdFullScreenContentOpened;
  std::function<void()> onAdFullScreenContentClosed;
  std::function<void(const AdValue&)> onAdPaid;
};

struct FullScreenContentEvents {
  std::function<void()> onAdFullScreenContentOpened;
  std::function<void()> onAdFullScreenContentClosed;
  std::function<void(const AdError&)> onAdFullScreenContentFailed;
  std::function<void()> onAdImpressionRecorded;
  std::function<void()> onAdClicked;
  std::function<void(const AdValue&)> onAdPaid;
};

class BannerView {
 public:
  virtual ~BannerView() = default;
  virtual void SetEventHandlers(BannerViewEvents events) = 0;
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual void Destroy() = 0;
};

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;
  virtual void SetEventHandlers(FullScreenContentEvents events) = 0;
  virtual bool CanShowAd() = 0;
  virtual void Show() = 0;
  virtual void Destroy() = 0;
};

class RewardedAd {
 public:
  virtual ~RewardedAd() = default;
  virtual void SetEventHandlers(FullScreenContentEvents events) = 0;
  virtual bool CanShowAd() = 0;
  // onReward is called when the SDK grants the reward.
  virtual void Show(std::function<void(const AdNetworkReward&)> onReward) = 0;
  virtual void Destroy() = 0;
};

// The completion gets the ad, or a load error, or (rarely) neither.
using InterstitialLoadCallback =
    std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
using RewardedLoadCallback =
    std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;

class AdNetworkSdk {
 public:
  virtual ~AdNetworkSdk() = default;

  virtual void Initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;
  // Runs action on the main thread during the next frame update.
  virtual void ExecuteInUpdate(std::function<void()> action) = 0;
  virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                       AdPosition position) = 0;
  virtual void LoadInterstitialAd(const std::string& adUnitId, const AdRequest& request,
                                  InterstitialLoadCallback onLoaded) = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId, const AdRequest& request,
                              RewardedLoadCallback onLoaded) = 0;
};

}  // namespace platform::sdk
