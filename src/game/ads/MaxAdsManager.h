#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "game/ads/AdsMediationManager.h"
#include "platform/sdk/MediationSdk.h"

namespace AdsMediation {

// The mediation-SDK ad back end: initialises the SDK, keeps one interstitial, one rewarded video
// and one rewarded interstitial loaded, retries failed loads with an exponential back-off,
// reloads after every close or display failure, and turns the SDK's close and reward events into
// one answer for the caller of a rewarded ad. Every SDK callback is handled on the main thread.
class MaxAdsManager : public engine::Behaviour {
 public:
  // Stored-settings key of the SDK key; its default is the simulators' test key. An empty or
  // malformed key (the "ENTER_..._HERE" placeholder included) leaves the mediation SDK unstarted.
  static constexpr const char* kSdkKeySetting = "MaxSdkKey";
  // Stored-settings keys of the Android unit ids, read when idsFromSettings is set.
  static constexpr const char* kInterstitialIdSetting = "MaxInterstitialAdUnitId";
  static constexpr const char* kRewardedIdSetting = "MaxRewardedAdUnitId";
  static constexpr const char* kRewardedInterstitialIdSetting = "MaxRewardedInterstitialAdUnitId";
  static constexpr const char* kBannerIdSetting = "MaxBannerAdUnitId";
  static constexpr const char* kMRecIdSetting = "MaxMRecAdUnitId";

  std::string iosInterstitialAdUnitId = "ENTER_IOS_INTERSTITIAL_AD_UNIT_ID_HERE";
  std::string iosRewardedAdUnitId = "ENTER_IOS_REWARD_AD_UNIT_ID_HERE";
  std::string iosRewardedInterstitialAdUnitId = "ENTER_IOS_REWARD_INTER_AD_UNIT_ID_HERE";
  std::string iosBannerAdUnitId = "ENTER_IOS_BANNER_AD_UNIT_ID_HERE";
  std::string iosMRecAdUnitId = "ENTER_IOS_MREC_AD_UNIT_ID_HERE";
  std::string androidInterstitialAdUnitId = "ENTER_ANDROID_INTERSTITIAL_AD_UNIT_ID_HERE";
  std::string androidRewardedAdUnitId = "ENTER_ANDROID_REWARD_AD_UNIT_ID_HERE";
  std::string androidRewardedInterstitialAdUnitId = "ENTER_ANDROID_REWARD_INTER_AD_UNIT_ID_HERE";
  std::string androidBannerAdUnitId = "ENTER_ANDROID_BANNER_AD_UNIT_ID_HERE";
  std::string androidMRecAdUnitId = "ENTER_ANDROID_MREC_AD_UNIT_ID_HERE";
  // Designer: the Android unit ids come from the stored settings above (test ids by default)
  // when the manager first starts, instead of the fields above.
  bool idsFromSettings = false;

  bool isInitialized = false;

  void InitializeAds();
  bool IsInterstitialLoaded();
  void ShowInterstitial();
  bool CanShowRewardedVideo();
  void ShowRewardedAd(AdsMediationManager::RewardedVieoResponse _success,
                      AdsMediationManager::RewardedVieoResponse _failure);
  void ShowRewardedInterstitialAd(AdsMediationManager::RewardedVieoResponse _success,
                                  AdsMediationManager::RewardedVieoResponse _failure);
  void HideBanner();
  void DisplayBanner();
  // Optional set-ups that nothing in the game runs: the banner that players see comes from the
  // direct ad network.
  void InitializeBannerAds();
  void InitializeMRecAds();
  void ToggleMRecVisibility();

  // Delayed reloads (Invoke by name).
  void LoadInterstitial();
  void LoadRewardedAd();
  void LoadRewardedInterstitialAd();

  void Awake() override;
  const engine::InvokeTable& invokeTable() const override;

 private:
  platform::sdk::MediationSdk& Sdk() const;
  void OnSdkInitialized();
  void ReadIdsFromSettings();
  void InitializeInterstitialAds();
  void InitializeRewardedAds();
  void InitializeRewardedInterstitialAds();
  // The load retry of one kind: counts the failure, logs, schedules `reload` after the back-off.
  void RetryLoad(int& attempts, int cap, const std::string& failureText,
                 const platform::sdk::MediationErrorInfo& error, const char* reload);
  engine::Routine CheckRVRewardReceive();
  engine::Routine CheckRewardedInterReward();

  std::string MaxSdkKey;
  std::string InterstitialAdUnitId;
  std::string RewardedAdUnitId;
  std::string RewardedInterstitialAdUnitId;
  std::string BannerAdUnitId;
  std::string MRecAdUnitId;
  bool isBannerShowing = false;
  bool isMRecShowing = false;
  int interstitialRetryAttempt = 0;
  int rewardedRetryAttempt = 0;
  int rewardedInterstitialRetryAttempt = 0;
  bool rewardedInterReceived = false;
  bool rvRewardReceived = false;
  AdsMediationManager::RewardedVieoResponse rvSuccessResponse;
  AdsMediationManager::RewardedVieoResponse rvFailureResponse;
  AdsMediationManager::RewardedVieoResponse rewardedInterSuccess;
  AdsMediationManager::RewardedVieoResponse rewardedInterFailure;
  bool initSubscribed_ = false;
  bool settingsRead_ = false;
};

}  // namespace AdsMediation
