/*
 * Loads, shows and reloads a banner, an interstitial and a rewarded video through the ad network
 * SDK. InitializeAds must complete first: OnInitializationComplete then requests all three
 * formats. A failed interstitial or rewarded load is tried again after a growing delay, and a
 * closed or unshowable ad is replaced by a new request. The outcome of a rewarded video travels
 * separately from its closing: the SDK's reward callback sets a flag, and a coroutine started on
 * close reads it and answers the caller.
 */
#include "game/ads/AdMobController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/ads/OnMainThread.h"
#include "game/ads/SdkIdSetting.h"
#include "platform/sdk/SdkIds.h"
#include "platform/sdk/SdkServices.h"

namespace AdsMediation {

using platform::sdk::AdError;
using platform::sdk::AdValue;

namespace {

// The delay doubles with each attempt and levels off at the seventh: attempt 1 gives 2, attempt 3
// gives 8, attempt 7 and later give 128.
double BackOff(int attempts) {
  return static_cast<float>(std::pow(2.0, std::min(attempts, 7)));
}

// Makes a handler that ignores its arguments and logs one fixed line. The text is copied into the
// lambda because the event fires long after this call has returned.
template <class... Args>
std::function<void(Args...)> LogOnly(AdMobController& owner, std::string text) {
  return OnMainThread(owner, [text](AdMobController& self, const std::decay_t<Args>&...) {
    self.engine().log().Info(text);
  });
}

}  // namespace

platform::sdk::AdNetworkSdk& AdMobController::Sdk() const {
  return engine().Get<platform::sdk::SdkServices>().adNetwork();
}

const engine::InvokeTable& AdMobController::invokeTable() const {
  // Invoke finds its target by string, so these names must match the ones passed in
  // RetryInterstitial and RetryRewarded. The table is built once and shared by all instances.
  static const auto table = engine::InvokeTable::Of<AdMobController>({
      {"RequestAndLoadInterstitialAd", &AdMobController::RequestAndLoadInterstitialAd},
      {"RequestAndLoadRewardedAd", &AdMobController::RequestAndLoadRewardedAd},
  });
  return table;
}

void AdMobController::InitializeAds() {
  if (isInitialized) return;
  // Without idsFromSettings the id fields keep whatever they already hold.
  if (idsFromSettings && !idsRead_) ReadIdsFromSettings();
  platform::sdk::AdNetworkSdk* sdk = &Sdk();
  engine::Ref<AdMobController> self(this);
  Sdk().Initialize([sdk, self](const platform::sdk::InitializationStatus&) {
    // The work is queued with ExecuteInUpdate instead of being done inside the SDK's callback. The
    // reference is tested when it runs, because the controller may have been destroyed in the
    // meantime.
    sdk->ExecuteInUpdate([self] {
      if (self) self->OnInitializationComplete();
    });
  });
}

void AdMobController::ReadIdsFromSettings() {
  // Once per run: the front door asks again on every consent check until the SDK reports.
  idsRead_ = true;
  namespace ids = platform::sdk::test_ids;
  using platform::sdk::IsAdNetworkUnitId;
  // An id left empty switches its format off: each request method returns early on one.
  androidBannerId = ReadSdkId(engine(), {kBannerIdSetting, ids::kAdNetworkBanner, IsAdNetworkUnitId,
                                         "the direct ad network shows no banner"});
  androidInterstitialId = ReadSdkId(
      engine(), {kInterstitialIdSetting, ids::kAdNetworkInterstitial, IsAdNetworkUnitId,
                 "the direct ad network loads no interstitial; the mediation SDK serves them"});
  androidRewardedVideoId = ReadSdkId(
      engine(), {kRewardedVideoIdSetting, ids::kAdNetworkRewarded, IsAdNetworkUnitId,
                 "the direct ad network loads no rewarded video; the mediation SDK serves them"});
}

void AdMobController::OnInitializationComplete() {
  // A second initialisation asked for before the first completed reports again; requesting
  // everything twice would double every retry chain for the rest of the run.
  if (isInitialized) return;
  isInitialized = true;
  engine().log().Info("Admob Initialization Complete");
  RequestBannerAd();
  RequestAndLoadRewardedAd();
  RequestAndLoadInterstitialAd();
}

void AdMobController::LogPaid(const std::string& text, const AdValue& value) {
  engine().log().Info(text + " (currency: " + value.currencyCode +
                      ", value: " + std::to_string(value.value));
}

// ---------------------------------------------------------------- banner

void AdMobController::RequestBannerAd() {
  // Logged before the checks below, so this line in the log does not prove that a request went
  // out. The interstitial request does the same.
  engine().log().Info("Requesting Admob Banner ad.");
  if (androidBannerId.empty() || AdsRemoved()) return;
  // A repeated request removes the current banner first, so that this controller holds a single
  // one.
  if (bannerView) DestroyBannerAd();
  bannerView = Sdk().CreateBannerView(androidBannerId, platform::sdk::AdSize::Banner(),
                                      platform::sdk::AdPosition::Top);
  platform::sdk::BannerViewEvents e;
  e.onBannerAdLoaded = LogOnly<>(*this, "Banner Ad Loaded");
  e.onBannerAdLoadFailed = OnMainThread(*this, [](AdMobController& self, const AdError& error) {
    self.engine().log().Info("Banner Failed to loaad with error " + error.message);
  });
  e.onAdImpressionRecorded = LogOnly<>(*this, "Banner ad recorded an impression.");
  e.onAdClicked = LogOnly<>(*this, "Banner ad recorded a click.");
  e.onAdFullScreenContentOpened = LogOnly<>(*this, "Banner ad opening.");
  e.onAdFullScreenContentClosed = LogOnly<>(*this, "Banner ad closed.");
  e.onAdPaid = OnMainThread(*this, [](AdMobController& self, const AdValue& value) {
    self.LogPaid("Banner ad received a paid event.", value);
  });
  // The handlers are attached before loading starts, so that neither outcome of the load can be
  // missed.
  bannerView->SetEventHandlers(std::move(e));
  bannerView->LoadAd(platform::sdk::AdRequest{});
}

void AdMobController::DestroyBannerAd() {
  if (!bannerView) return;
  bannerView->Destroy();
  bannerView.reset();
}

// ---------------------------------------------------------------- interstitial

void AdMobController::RequestAndLoadInterstitialAd() {
  engine().log().Info("Requesting Admob Interstitial ad.");
  if (androidInterstitialId.empty() || AdsRemoved()) return;
  // The held ad is dropped before its successor arrives, so IsInterstitialLoaded answers false
  // until the new load succeeds.
  DestroyInterstitialAd();
  Sdk().LoadInterstitialAd(androidInterstitialId, platform::sdk::AdRequest{},
                           OnMainThread(*this, [](AdMobController& self,
                                                  std::shared_ptr<platform::sdk::InterstitialAd> ad,
                                                  const std::optional<AdError>& error) {
                             self.OnInterstitialLoaded(std::move(ad), error);
                           }));
}

void AdMobController::RetryInterstitial() {
  // Counted up before the delay is computed, so a first failure counted from 0 waits 2, not 1.
  interRetryAttempt += 1;
  // The retry goes through the full request method, which tests AdsRemoved again; removing ads
  // during the wait therefore ends the chain.
  Invoke("RequestAndLoadInterstitialAd", BackOff(interRetryAttempt));
}

void AdMobController::OnInterstitialLoaded(std::shared_ptr<platform::sdk::InterstitialAd> ad,
                                           const std::optional<AdError>& error) {
  // An error, or a missing ad without an error, schedules one retry and leaves before
  // interstitialAd is touched.
  if (error) {
    RetryInterstitial();
    engine().log().Info("Interstitial ad failed to load with error: " + error->message);
    return;
  }
  if (!ad) {
    engine().log().Info("Interstitial ad failed to load.");
    RetryInterstitial();
    return;
  }
  engine().log().Info("Interstitial ad loaded.");
  interstitialAd = std::move(ad);
  platform::sdk::FullScreenContentEvents e;
  e.onAdFullScreenContentOpened = LogOnly<>(*this, "Interstitial ad opening.");
  e.onAdFullScreenContentClosed = OnMainThread(*this, [](AdMobController& self) {
    self.engine().log().Info("Interstitial ad closed.");
    // The request destroys the ad that was just shown and loads the next one, so that it can be
    // ready before it is wanted.
    self.RequestAndLoadInterstitialAd();
  });
  e.onAdImpressionRecorded = LogOnly<>(*this, "Interstitial ad recorded an impression.");
  e.onAdClicked = LogOnly<>(*this, "Interstitial ad recorded a click.");
  // A failure to show asks for a new ad at once; the growing delay applies only to failed loads.
  e.onAdFullScreenContentFailed =
      OnMainThread(*this, [](AdMobController& self, const AdError& failure) {
        self.engine().log().Info("Interstitial ad failed to show with error: " + failure.message);
        self.RequestAndLoadInterstitialAd();
      });
  e.onAdPaid = OnMainThread(*this, [](AdMobController& self, const AdValue& value) {
    self.LogPaid("Interstitial ad received a paid event.", value);
  });
  interstitialAd->SetEventHandlers(std::move(e));
}

void AdMobController::ShowInterstitialAd() {
  // Does nothing, and tells the caller nothing, when no ad is ready; IsInterstitialLoaded lets a
  // caller find out beforehand.
  if (interstitialAd && interstitialAd->CanShowAd()) interstitialAd->Show();
}

void AdMobController::DestroyInterstitialAd() {
  if (!interstitialAd) return;
  interstitialAd->Destroy();
  interstitialAd.reset();
}

bool AdMobController::IsInterstitialLoaded() {
  return isInitialized && interstitialAd && interstitialAd->CanShowAd();
}

// ---------------------------------------------------------------- rewarded video

void AdMobController::RequestAndLoadRewardedAd() {
  // AdsRemoved is not tested here, unlike for the other two formats: rewarded videos go on loading
  // after ads have been removed.
  if (androidRewardedVideoId.empty()) return;
  DestroyRewardedAd();
  Sdk().LoadRewardedAd(
      androidRewardedVideoId, platform::sdk::AdRequest{},
      OnMainThread(*this, [](AdMobController& self, std::shared_ptr<platform::sdk::RewardedAd> ad,
                             const std::optional<AdError>& error) {
        self.OnRewardedLoaded(std::move(ad), error);
      }));
}

void AdMobController::RetryRewarded() {
  rvRetryAttempt += 1;
  Invoke("RequestAndLoadRewardedAd", BackOff(rvRetryAttempt));
}

void AdMobController::OnRewardedLoaded(std::shared_ptr<platform::sdk::RewardedAd> ad,
                                       const std::optional<AdError>& error) {
  if (error) {
    engine().log().Info("Rewarded ad failed to load with error: ");
    engine().log().Info(error->message + "--" + std::to_string(error->code));
    RetryRewarded();
    return;
  }
  if (!ad) {
    RetryRewarded();
    return;
  }
  engine().log().Info("Rewarded ad loaded.");
  rewardedAd = std::move(ad);
  platform::sdk::FullScreenContentEvents e;
  e.onAdFullScreenContentOpened = LogOnly<>(*this, "Rewarded ad opening.");
  e.onAdFullScreenContentClosed = OnMainThread(*this, [](AdMobController& self) {
    self.engine().log().Info("Rewarded ad closed.");
    // Closing does not yet settle the outcome, so the caller is answered from the coroutine, after
    // a short wait.
    self.StartCoroutine(self.CheckForRewardEarned());
  });
  e.onAdImpressionRecorded = LogOnly<>(*this, "Rewarded ad recorded an impression.");
  e.onAdClicked = LogOnly<>(*this, "Rewarded ad recorded a click.");
  e.onAdFullScreenContentFailed = OnMainThread(*this, [](AdMobController& self, const AdError&) {
    self.engine().log().Info("Rewarded ad failed to show with error: ");
    // This path starts no reward check, so the failure is answered directly before a replacement
    // is requested.
    Answer(self.rvFailEvent, "Failed To Show Ad!");
    self.RequestAndLoadRewardedAd();
  });
  e.onAdPaid = OnMainThread(*this, [](AdMobController& self, const AdValue& value) {
    self.LogPaid("Rewarded ad received a paid event.", value);
  });
  rewardedAd->SetEventHandlers(std::move(e));
}

void AdMobController::ShowRewardedAd(AdsMediationManager::RewardedVieoResponse _successAction,
                                     AdsMediationManager::RewardedVieoResponse _failureAction) {
  rvSuccessEvent = std::move(_successAction);
  rvFailEvent = std::move(_failureAction);
  // Cleared before showing, so that a reward left over from an earlier video cannot count for this
  // one.
  rvRewardReceived = false;
  if (rewardedAd && rewardedAd->CanShowAd()) {
    rewardedAd->Show(
        OnMainThread(*this, [](AdMobController& self, const platform::sdk::AdNetworkReward&) {
          self.engine().log().Info("Reward Granted!");
          // Only records the reward; the success callback waits until the video has been closed.
          self.rvRewardReceived = true;
        }));
    return;
  }
  // With no ad ready the failure callback is answered within this call, before ShowRewardedAd
  // returns.
  Answer(rvFailEvent, "Failed To Load Ad!");
}

bool AdMobController::CanShowRewaredVideo() {
  return isInitialized && rewardedAd && rewardedAd->CanShowAd();
}

void AdMobController::DestroyRewardedAd() {
  if (!rewardedAd) return;
  rewardedAd->Destroy();
  rewardedAd.reset();
}

engine::Routine AdMobController::CheckForRewardEarned() {
  // Gives a reward callback that arrives just after the close event time to set the flag; reading
  // it at once could report an earned reward as failed.
  co_await engine::WaitSeconds{0.1};
  engine().log().Info("Checking Reward Earned");
  if (rvRewardReceived) {
    Answer(rvSuccessEvent, "Reward Earned!");
  } else {
    Answer(rvFailEvent, "Reward Failed!");
  }
  rvRewardReceived = false;
  // Both callbacks are dropped once one has been answered, so they and whatever they captured are
  // not kept until the next video.
  rvSuccessEvent = nullptr;
  rvFailEvent = nullptr;
  RequestAndLoadRewardedAd();
}

}  // namespace AdsMediation
