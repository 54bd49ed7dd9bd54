#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace game {
class GoogleMobileAdsConsentController;
}

namespace AdsMediation {

class AdMobController;
class MaxAdsManager;

// The one front door for advertising: decides whether an interstitial may be shown now (a
// minimum spacing between attempts, and whether ads were removed), picks the back end that
// serves a request (the direct ad network first, then the mediation SDK), and starts both back
// ends once consent allows ads. Sits with the consent component and both back ends on one scene
// object that lives across scene loads.
class AdsMediationManager : public engine::Behaviour {
 public:
  // How a back end answers a rewarded-ad request: a short human-readable text.
  using RewardedVieoResponse = std::function<void(const std::string& _responseMsg)>;

  bool isAdsRemoved = false;
  float interstitialAdDelay = 30.0f;  // designer: seconds between interstitial attempts
  static engine::Ref<AdsMediationManager> instance;
  float interAdDelayTimer = 0.0f;

  bool CanShowInterstitial() const;
  void ShowInterstitial();
  void ShowRewardedVideo(RewardedVieoResponse _success, RewardedVieoResponse _failure);
  void OnRemoveAds();
  void CheckForConsent();
  void InitializeAds();

  void Awake() override;
  void Update() override;

 private:
  void OnConsentGathered(const std::optional<std::string>& error);

  engine::Ref<game::GoogleMobileAdsConsentController> consentController;
  engine::Ref<AdMobController> admobAds;
  engine::Ref<MaxAdsManager> maxAds;
};

// True when the live front door says ads were removed.
bool AdsRemoved();

// Gives a rewarded-ad caller its answer when it passed a callback. The callback is copied
// first: it may start a new request that replaces the stored one while it runs.
inline void Answer(const AdsMediationManager::RewardedVieoResponse& response,
                   const std::string& text) {
  const auto callback = response;
  if (callback) callback(text);
}

}  // namespace AdsMediation
