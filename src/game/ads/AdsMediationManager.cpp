/*
 * Routes each ad request to one of two back ends behind a single surviving instance. Awake claims
 * the instance, finds the sibling components and starts the consent check; once consent allows
 * ads, both back ends are started. Interstitials pass a countdown that Update lowers each frame
 * and the stored ads-removed flag, while rewarded requests skip both. The direct network is asked
 * first, and the mediation back end serves only when the first has nothing ready.
 */
#include "game/ads/AdsMediationManager.h"

#include "engine/core/Engine.h"
#include "game/ads/AdMobController.h"
#include "game/ads/GoogleMobileAdsConsentController.h"
#include "game/ads/MaxAdsManager.h"
#include "platform/sdk/SdkServices.h"

namespace AdsMediation {

namespace {
constexpr const char* kRemoveAdsKey = "RemoveAds";
}

engine::Ref<AdsMediationManager> AdsMediationManager::instance;

// Counts as not removed while no front door exists.
bool AdsRemoved() {
  return AdsMediationManager::instance && AdsMediationManager::instance->isAdsRemoved;
}

void AdsMediationManager::Awake() {
  if (!instance) {
    instance = this;
    engine().DontDestroyOnLoad(&gameObject());
    consentController = GetComponent<game::GoogleMobileAdsConsentController>();
    admobAds = GetComponent<AdMobController>();
    maxAds = GetComponent<MaxAdsManager>();
    interAdDelayTimer = interstitialAdDelay;
    // A key that was never stored reads as 0, so ads stay on.
    isAdsRemoved = engine().settings().GetInt(kRemoveAdsKey, 0) == 1;
  } else {
    // A copy from a new load of this scene: it goes, with its consent and back-end components.
    engine().Destroy(&gameObject());
  }
  // Runs for a discarded copy too, but on the surviving instance, so a scene load retries the
  // start when consent was missing earlier.
  instance->CheckForConsent();
}

void AdsMediationManager::Update() {
  interAdDelayTimer -= engine().time().deltaTime;
}

bool AdsMediationManager::CanShowInterstitial() const {
  if (isAdsRemoved || interAdDelayTimer > 0) return false;
  return (admobAds && admobAds->IsInterstitialLoaded()) ||
         (maxAds && maxAds->IsInterstitialLoaded());
}

void AdsMediationManager::ShowInterstitial() {
  if (interAdDelayTimer > 0) return;
  // The countdown restarts even when nothing is ready or ads are removed: with the default of 30,
  // a call at second 0 blocks further attempts until second 30.
  interAdDelayTimer = interstitialAdDelay;
  if (isAdsRemoved) return;
  if (admobAds && admobAds->IsInterstitialLoaded()) {
    admobAds->ShowInterstitialAd();
    return;
  }
  if (maxAds && maxAds->IsInterstitialLoaded()) maxAds->ShowInterstitial();
}

void AdsMediationManager::ShowRewardedVideo(RewardedVieoResponse _success,
                                            RewardedVieoResponse _failure) {
  if (admobAds && admobAds->CanShowRewaredVideo()) {
    admobAds->ShowRewardedAd(std::move(_success), std::move(_failure));
    return;
  }
  if (maxAds && maxAds->CanShowRewardedVideo())
    maxAds->ShowRewardedAd(std::move(_success), std::move(_failure));
}

void AdsMediationManager::OnRemoveAds() {
  isAdsRemoved = true;
  engine().settings().SetInt(kRemoveAdsKey, 1);
  // A removal is bought: it goes to disk now rather than at the next pause.
  engine().settings().Save();
  if (admobAds && admobAds->isInitialized) admobAds->DestroyBannerAd();
  if (maxAds && maxAds->isInitialized) maxAds->HideBanner();
}

void AdsMediationManager::CheckForConsent() {
  if (!consentController) {
    engine().log().Error("Ads are not started: no consent component beside the ads front door");
    return;
  }
  if (consentController->CanRequestAds()) {
    InitializeAds();
    return;
  }
  engine().log().Info("Google Mobile Ads gathering consent.");
  engine::Ref<AdsMediationManager> self(this);
  // The answer may arrive after this call has returned, so the Ref is tested before use.
  consentController->GatherConsent([self](std::optional<std::string> error) {
    if (self) self->OnConsentGathered(error);
  });
}

void AdsMediationManager::OnConsentGathered(const std::optional<std::string>& error) {
  if (error) {
    engine().log().Error("Failed to gather consent with error: " + *error);
  } else {
    engine().log().Info(
        std::string("Google Mobile Ads consent updated: ") +
        platform::sdk::ToString(
            engine().Get<platform::sdk::SdkServices>().consent().GetConsentStatus()));
  }
  // Asked after an error as well, so a status that already permits ads still starts them.
  if (consentController && consentController->CanRequestAds()) {
    engine().log().Info("Initializing Ads!!!!!");
    InitializeAds();
  }
}

void AdsMediationManager::InitializeAds() {
  if (admobAds) admobAds->InitializeAds();
  if (maxAds) maxAds->InitializeAds();
}

}  // namespace AdsMediation
