#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "game/ads/AdsMediationManager.h"
#include "platform/sdk/AdNetworkSdk.h"

namespace AdsMediation {

// The direct ad-network back end, preferred by the front door: initialises the SDK, puts a
// banner at the top of the screen, keeps one interstitial and one rewarded video loaded, retries
// failed loads with an exponential back-off that never resets in a run, and answers a rewarded
// request once the video is closed. Every SDK callback is handled on the main thread.
class AdMobController : public engine::Behaviour {
 public:
  std::string androidBannerId;
  std::string androidInterstitialId;
  std::string androidRewardedVideoId;
  std::string iosBannerId;
  std::string iosInterstitialId;
  std::string iosRewardedVideoId;
  // Designer: the three Android unit ids come from the stored settings below (test ids by
  // default) when the controller first starts, instead of the fields above.
  bool idsFromSettings = false;
  static constexpr const char* kBannerIdSetting = "AdMobBannerId";
  static constexpr const char* kInterstitialIdSetting = "AdMobInterstitialId";
  static constexpr const char* kRewardedVideoIdSetting = "AdMobRewardedVideoId";

  bool isInitialized = false;

  void InitializeAds();
  void RequestBannerAd();
  void DestroyBannerAd();
  void RequestAndLoadInterstitialAd();
  void ShowInterstitialAd();
  void DestroyInterstitialAd();
  bool IsInterstitialLoaded();
  void RequestAndLoadRewardedAd();
  void ShowRewardedAd(AdsMediationManager::RewardedVieoResponse _successAction,
                      AdsMediationManager::RewardedVieoResponse _failureAction);
  bool CanShowRewaredVideo();
  void DestroyRewardedAd();

  const engine::InvokeTable& invokeTable() const override;

 private:
  platform::sdk::AdNetworkSdk& Sdk() const;
  void OnInitializationComplete();
  void ReadIdsFromSettings();
  void OnInterstitialLoaded(std::shared_ptr<platform::sdk::InterstitialAd> ad,
                            const std::optional<platform::sdk::AdError>& error);
  void OnRewardedLoaded(std::shared_ptr<platform::sdk::RewardedAd> ad,
                        const std::optional<platform::sdk::AdError>& error);
  void RetryInterstitial();
  void RetryRewarded();
  void LogPaid(const std::string& text, const platform::sdk::AdValue& value);
  engine::Routine CheckForRewardEarned();

  std::shared_ptr<platform::sdk::BannerView> bannerView;
  std::shared_ptr<platform::sdk::InterstitialAd> interstitialAd;
  std::shared_ptr<platform::sdk::RewardedAd> rewardedAd;
  bool rvRewardReceived = false;
  int interRetryAttempt = 0;
  int rvRetryAttempt = 0;
  AdsMediationManager::RewardedVieoResponse rvSuccessEvent;
  AdsMediationManager::RewardedVieoResponse rvFailEvent;
  bool idsRead_ = false;
};

}  // namespace AdsMediation
