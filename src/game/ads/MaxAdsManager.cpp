/*
 * Drives the mediation SDK from start-up to the answer for a rewarded ad. InitializeAds obtains
 * the key, subscribes and starts the SDK; its report leads to OnSdkInitialized, which subscribes
 * handlers for three ad kinds and requests the first load of each. From then on the handlers keep
 * the cycle going: a failed load is retried later, and a closed or undisplayable ad is replaced by
 * a new load. For rewarded kinds, a show call stores two callbacks, the reward event sets a flag,
 * and a short routine after closing picks which callback to run. Banner and MREC set-up stand
 * apart from this start.
 */
#include "game/ads/MaxAdsManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/ads/OnMainThread.h"
#include "game/ads/SdkIdSetting.h"
#include "platform/sdk/SdkIds.h"
#include "platform/sdk/SdkServices.h"

namespace AdsMediation {

using platform::sdk::MediationAdEvents;
using platform::sdk::MediationAdInfo;
using platform::sdk::MediationAdKind;
using platform::sdk::MediationErrorInfo;
using platform::sdk::MediationReward;

namespace {

// A handler that logs one fixed text on the main thread.
template <class... Args>
std::function<void(Args...)> LogOnly(MaxAdsManager& owner, std::string text) {
  // The text is captured by value, so the handler owns it after this function returns. Decaying
  // and re-adding const& gives one parameter form for all event types: LogOnly<Unit, const
  // MediationAdInfo&> takes a const std::string& and a const MediationAdInfo&, both ignored.
  return OnMainThread(owner, [text](MaxAdsManager& self, const std::decay_t<Args>&...) {
    self.engine().log().Info(text);
  });
}

using Unit = const std::string&;

}  // namespace

platform::sdk::MediationSdk& MaxAdsManager::Sdk() const {
  return engine().Get<platform::sdk::SdkServices>().mediation();
}

const engine::InvokeTable& MaxAdsManager::invokeTable() const {
  // Built on the first call and shared afterwards. RetryLoad passes these names to Invoke as text,
  // so renaming an entry means changing the matching string in the load-failure handler too.
  static const auto table = engine::InvokeTable::Of<MaxAdsManager>({
      {"LoadInterstitial", &MaxAdsManager::LoadInterstitial},
      {"LoadRewardedAd", &MaxAdsManager::LoadRewardedAd},
      {"LoadRewardedInterstitialAd", &MaxAdsManager::LoadRewardedInterstitialAd},
  });
  return table;
}

// Fills the working ids that the SDK calls use from the Android fields. The set-up methods skip a
// kind whose working id is empty, so without this copy or the settings read nothing would load.
void MaxAdsManager::Awake() {
  InterstitialAdUnitId = androidInterstitialAdUnitId;
  RewardedAdUnitId = androidRewardedAdUnitId;
  BannerAdUnitId = androidBannerAdUnitId;
  RewardedInterstitialAdUnitId = androidRewardedInterstitialAdUnitId;
  MRecAdUnitId = androidMRecAdUnitId;
}

void MaxAdsManager::ReadIdsFromSettings() {
  namespace ids = platform::sdk::test_ids;
  using platform::sdk::IsMediationAdUnitId;
  // Gathers what the five reads share: the engine and the unit-id format check. Each call adds its
  // key, its test id and the text saying what is lost without the id.
  const auto read = [this](const char* key, std::string_view testId, const char* withoutIt) {
    return ReadSdkId(engine(), {key, testId, IsMediationAdUnitId, withoutIt});
  };
  androidInterstitialAdUnitId =
      read(kInterstitialIdSetting, ids::kMediationInterstitial,
           "the mediation SDK loads no interstitial; the direct ad network serves them");
  androidRewardedAdUnitId =
      read(kRewardedIdSetting, ids::kMediationRewarded,
           "the mediation SDK loads no rewarded video; the direct ad network serves them");
  androidRewardedInterstitialAdUnitId =
      read(kRewardedInterstitialIdSetting, ids::kMediationRewardedInterstitial,
           "the mediation SDK loads no rewarded interstitial");
  androidBannerAdUnitId =
      read(kBannerIdSetting, ids::kMediationBanner, "the mediation SDK shows no banner");
  androidMRecAdUnitId =
      read(kMRecIdSetting, ids::kMediationMRec, "the mediation SDK shows no MREC");
  // The working ids are refreshed here because Awake may already have copied the old field values.
  // If Awake runs later instead, it copies these same fields, so either order ends with the same
  // ids.
  InterstitialAdUnitId = androidInterstitialAdUnitId;
  RewardedAdUnitId = androidRewardedAdUnitId;
  BannerAdUnitId = androidBannerAdUnitId;
  RewardedInterstitialAdUnitId = androidRewardedInterstitialAdUnitId;
  MRecAdUnitId = androidMRecAdUnitId;
}

void MaxAdsManager::InitializeAds() {
  if (isInitialized) return;
  // The settings are read once per run: the front door asks again on every consent check until
  // the SDK reports, and a refused key is said once.
  if (!settingsRead_) {
    settingsRead_ = true;
    if (idsFromSettings) ReadIdsFromSettings();
    // The SDK key comes from the stored settings whatever idsFromSettings says; that switch covers
    // only the unit ids.
    MaxSdkKey = ReadSdkId(engine(), {kSdkKeySetting, platform::sdk::test_ids::kMediationSdkKey,
                                     platform::sdk::IsMediationSdkKey,
                                     "the mediation SDK is not started; the direct ad network "
                                     "serves every ad"});
  }
  // With no usable key isInitialized stays false, so IsInterstitialLoaded and CanShowRewardedVideo
  // keep answering false and the front door never picks this back end. Later calls also stop here,
  // since the settings are not read again.
  if (MaxSdkKey.empty()) return;
  // One subscription however often this runs before the SDK reports: each extra one would
  // set every ad kind up again.
  if (!initSubscribed_) {
    initSubscribed_ = true;
    Sdk().SubscribeSdkInitialized(OnMainThread(
        *this, [](MaxAdsManager& self, const platform::sdk::MediationSdkConfiguration&) {
          self.OnSdkInitialized();
        }));
  }
  // The key is handed over before the start, and the subscription above is already in place, so
  // the initialisation report finds its handler.
  Sdk().SetSdkKey(MaxSdkKey);
  Sdk().InitializeSdk();
}

void MaxAdsManager::OnSdkInitialized() {
  if (isInitialized) return;  // a repeated initialisation report
  engine().log().Info("MAX SDK Initialized");
  // Opens the readiness checks to the front door; until this point they answer false without
  // asking the SDK.
  isInitialized = true;
  InitializeInterstitialAds();
  InitializeRewardedAds();
  InitializeRewardedInterstitialAds();
}

// The counter belongs to the caller's ad kind and is raised before the delay is computed, so the
// first failure waits 2^1 = 2, the second 4 and the third 8. The cap limits the exponent, not the
// count: with a cap of 7 the delay stops growing at 128, with 6 at 64. A successful load sets the
// counter back to 0.
void MaxAdsManager::RetryLoad(int& attempts, int cap, const std::string& failureText,
                              const MediationErrorInfo& error, const char* reload) {
  attempts += 1;
  const float delay = static_cast<float>(std::pow(2.0, std::min(attempts, cap)));
  engine().log().Info(failureText + platform::sdk::ToString(error.code));
  Invoke(reload, delay);
}

// ---------------------------------------------------------------- interstitial

void MaxAdsManager::InitializeInterstitialAds() {
  // Decided once, at SDK start: for a player who has removed ads, no handlers are subscribed and
  // no interstitial is requested.
  if (InterstitialAdUnitId.empty() || AdsRemoved()) return;
  MediationAdEvents e;
  e.onAdLoaded = OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationAdInfo&) {
    self.engine().log().Info("Interstitial loaded");
    // The next failure after a success starts again from the shortest delay.
    self.interstitialRetryAttempt = 0;
  });
  e.onAdLoadFailed =
      OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationErrorInfo& error) {
        self.RetryLoad(self.interstitialRetryAttempt, 7,
                       "Interstitial failed to load with error code: ", error, "LoadInterstitial");
      });
  e.onAdDisplayFailed = OnMainThread(
      *this,
      [](MaxAdsManager& self, Unit, const MediationErrorInfo& error, const MediationAdInfo&) {
        self.engine().log().Info(std::string("Interstitial failed to display with error code: ") +
                                 platform::sdk::ToString(error.code));
        // Reloads at once, without the back-off: the load itself had succeeded, and only the
        // display failed.
        self.LoadInterstitial();
      });
  e.onAdHidden = OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationAdInfo&) {
    self.engine().log().Info("Interstitial dismissed");
    self.LoadInterstitial();
  });
  e.onAdRevenuePaid = LogOnly<Unit, const MediationAdInfo&>(*this, "Interstitial revenue paid");
  // Subscribed before the first load, so that load's result reaches the handlers above.
  Sdk().Subscribe(MediationAdKind::Interstitial, std::move(e));
  LoadInterstitial();
}

void MaxAdsManager::LoadInterstitial() {
  Sdk().LoadAd(MediationAdKind::Interstitial, InterstitialAdUnitId);
}

bool MaxAdsManager::IsInterstitialLoaded() {
  // Keeps the SDK from being queried before it has reported that it is initialised.
  if (!isInitialized) return false;
  return Sdk().IsAdReady(MediationAdKind::Interstitial, InterstitialAdUnitId);
}

void MaxAdsManager::ShowInterstitial() {
  // Readiness is checked again at the moment of showing; if the ad is no longer ready, the call
  // does nothing.
  if (Sdk().IsAdReady(MediationAdKind::Interstitial, InterstitialAdUnitId))
    Sdk().ShowAd(MediationAdKind::Interstitial, InterstitialAdUnitId, "", "");
}

// ---------------------------------------------------------------- rewarded video

void MaxAdsManager::InitializeRewardedAds() {
  // There is no ads-removed check here, unlike for interstitials: rewarded videos are still loaded
  // for players who removed ads.
  if (RewardedAdUnitId.empty()) return;
  MediationAdEvents e;
  e.onAdLoaded = OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationAdInfo&) {
    self.engine().log().Info("Rewarded ad loaded");
    self.rewardedRetryAttempt = 0;
  });
  e.onAdLoadFailed =
      OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationErrorInfo& error) {
        self.RetryLoad(self.rewardedRetryAttempt, 7,
                       "Rewarded ad failed to load with error code: ", error, "LoadRewardedAd");
      });
  e.onAdDisplayFailed = OnMainThread(
      *this,
      [](MaxAdsManager& self, Unit, const MediationErrorInfo& error, const MediationAdInfo&) {
        self.engine().log().Info(std::string("Rewarded ad failed to display with error code: ") +
                                 platform::sdk::ToString(error.code));
        // Answered directly, since the closing routine is started only from onAdHidden.
        Answer(self.rvFailureResponse, "Failed To display Rewarded Ad!");
        self.LoadRewardedAd();
      });
  e.onAdDisplayed = LogOnly<Unit, const MediationAdInfo&>(*this, "Rewarded ad displayed");
  e.onAdClicked = LogOnly<Unit, const MediationAdInfo&>(*this, "Rewarded ad clicked");
  e.onAdHidden = OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationAdInfo&) {
    self.engine().log().Info("Rewarded ad dismissed");
    self.LoadRewardedAd();
    // The result is not decided here, because the reward event may still be on its way; the
    // routine looks at the flag a little later.
    self.StartCoroutine(self.CheckRVRewardReceive());
  });
  e.onAdReceivedReward = OnMainThread(
      *this, [](MaxAdsManager& self, Unit, const MediationReward&, const MediationAdInfo&) {
        self.engine().log().Info("Rewarded ad received reward");
        // Only records the reward. The caller hears of it from CheckRVRewardReceive after the ad
        // is closed, so game code does not run while the ad is still open.
        self.rvRewardReceived = true;
      });
  e.onAdRevenuePaid = LogOnly<Unit, const MediationAdInfo&>(*this, "Rewarded ad revenue paid");
  Sdk().Subscribe(MediationAdKind::Rewarded, std::move(e));
  LoadRewardedAd();
}

void MaxAdsManager::LoadRewardedAd() {
  Sdk().LoadAd(MediationAdKind::Rewarded, RewardedAdUnitId);
}

bool MaxAdsManager::CanShowRewardedVideo() {
  if (!isInitialized) return false;
  return Sdk().IsAdReady(MediationAdKind::Rewarded, RewardedAdUnitId);
}

void MaxAdsManager::ShowRewardedAd(AdsMediationManager::RewardedVieoResponse _success,
                                   AdsMediationManager::RewardedVieoResponse _failure) {
  // Kept as members because the result arrives in later SDK events. There is one pair per kind, so
  // a new request replaces the callbacks of an earlier one.
  rvSuccessResponse = std::move(_success);
  rvFailureResponse = std::move(_failure);
  if (Sdk().IsAdReady(MediationAdKind::Rewarded, RewardedAdUnitId)) {
    Sdk().ShowAd(MediationAdKind::Rewarded, RewardedAdUnitId, "", "");
  } else {
    // In this case the failure callback runs before ShowRewardedAd returns.
    Answer(rvFailureResponse, "Rewarded Ad Not Loaded!");
  }
}

// Started when the video closes, and runs exactly one of the two stored callbacks.
engine::Routine MaxAdsManager::CheckRVRewardReceive() {
  // A reward event handled within this tenth of a second after closing still counts as earned.
  co_await engine::WaitSeconds{0.1};
  if (rvRewardReceived) {
    Answer(rvSuccessResponse, "Reward Received!");
  } else {
    Answer(rvFailureResponse, "Rewarded Video Closed Early!");
  }
  // Cleared so that the next video, if closed early, does not inherit this reward.
  rvRewardReceived = false;
}

// ---------------------------------------------------------------- rewarded interstitial

void MaxAdsManager::InitializeRewardedInterstitialAds() {
  // Like the rewarded video, this kind is loaded whether or not ads were removed.
  if (RewardedInterstitialAdUnitId.empty()) return;
  MediationAdEvents e;
  e.onAdLoaded = OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationAdInfo&) {
    self.engine().log().Info("Rewarded interstitial ad loaded");
    self.rewardedInterstitialRetryAttempt = 0;
  });
  e.onAdLoadFailed =
      OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationErrorInfo& error) {
        // The exponent is capped at 6 here, so the delay levels off at 64 instead of the 128 of
        // the other two kinds.
        self.RetryLoad(self.rewardedInterstitialRetryAttempt, 6,
                       "Rewarded interstitial ad failed to load with error code: ", error,
                       "LoadRewardedInterstitialAd");
      });
  e.onAdDisplayFailed = OnMainThread(
      *this,
      [](MaxAdsManager& self, Unit, const MediationErrorInfo& error, const MediationAdInfo&) {
        self.engine().log().Info(
            std::string("Rewarded interstitial ad failed to display with error code: ") +
            platform::sdk::ToString(error.code));
        // The replacement load is requested before the caller is told, the reverse of the rewarded
        // video's order.
        self.LoadRewardedInterstitialAd();
        Answer(self.rewardedInterFailure, "Failed To Display AD!");
      });
  e.onAdDisplayed =
      LogOnly<Unit, const MediationAdInfo&>(*this, "Rewarded interstitial ad displayed");
  e.onAdClicked = LogOnly<Unit, const MediationAdInfo&>(*this, "Rewarded interstitial ad clicked");
  e.onAdHidden = OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationAdInfo&) {
    self.engine().log().Info("Rewarded interstitial ad dismissed");
    self.LoadRewardedInterstitialAd();
    self.StartCoroutine(self.CheckRewardedInterReward());
  });
  e.onAdReceivedReward = OnMainThread(
      *this, [](MaxAdsManager& self, Unit, const MediationReward&, const MediationAdInfo&) {
        self.engine().log().Info("Rewarded interstitial ad received reward");
        // Held until CheckRewardedInterReward reads it after closing. It is separate from the
        // rewarded video's flag, so the two kinds cannot take each other's reward.
        self.rewardedInterReceived = true;
      });
  e.onAdRevenuePaid =
      LogOnly<Unit, const MediationAdInfo&>(*this, "Rewarded interstitial ad revenue paid");
  Sdk().Subscribe(MediationAdKind::RewardedInterstitial, std::move(e));
  LoadRewardedInterstitialAd();
}

void MaxAdsManager::LoadRewardedInterstitialAd() {
  Sdk().LoadAd(MediationAdKind::RewardedInterstitial, RewardedInterstitialAdUnitId);
}

void MaxAdsManager::ShowRewardedInterstitialAd(AdsMediationManager::RewardedVieoResponse _success,
                                               AdsMediationManager::RewardedVieoResponse _failure) {
  // This pair is separate from the rewarded video's callbacks, so a request of one kind leaves the
  // other's answer in place.
  rewardedInterSuccess = std::move(_success);
  rewardedInterFailure = std::move(_failure);
  if (Sdk().IsAdReady(MediationAdKind::RewardedInterstitial, RewardedInterstitialAdUnitId)) {
    Sdk().ShowAd(MediationAdKind::RewardedInterstitial, RewardedInterstitialAdUnitId, "", "");
  } else {
    Answer(rewardedInterFailure, "Rewarded AD Not Readdy!");
  }
}

// The counterpart of CheckRVRewardReceive for this kind: it waits for a late reward event, runs
// one callback, then clears the flag.
engine::Routine MaxAdsManager::CheckRewardedInterReward() {
  co_await engine::WaitSeconds{0.1};
  if (rewardedInterReceived) {
    Answer(rewardedInterSuccess, "Reward Receive SuccessFully!");
  } else {
    Answer(rewardedInterFailure, "AD Closed Early!");
  }
  rewardedInterReceived = false;
}

// ---------------------------------------------------------------- banner and MREC

void MaxAdsManager::InitializeBannerAds() {
  if (BannerAdUnitId.empty() || AdsRemoved()) return;
  MediationAdEvents e;
  e.onAdLoaded = LogOnly<Unit, const MediationAdInfo&>(*this, "Banner ad loaded");
  // A failed banner load is only logged; no retry is scheduled from here, unlike for the
  // full-screen kinds.
  e.onAdLoadFailed =
      OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationErrorInfo& error) {
        self.engine().log().Info(std::string("Banner ad failed to load with error code: ") +
                                 platform::sdk::ToString(error.code));
      });
  e.onAdClicked = LogOnly<Unit, const MediationAdInfo&>(*this, "Banner ad clicked");
  e.onAdRevenuePaid = LogOnly<Unit, const MediationAdInfo&>(*this, "Banner ad revenue paid");
  Sdk().Subscribe(MediationAdKind::Banner, std::move(e));
  Sdk().CreateBanner(BannerAdUnitId, platform::sdk::MediationAdViewPosition::TopCenter);
  Sdk().SetBannerBackgroundColor(BannerAdUnitId, engine::Color(0, 0, 0, 1));
  // isBannerShowing starts false, so on a first set-up this call shows the banner.
  DisplayBanner();
}

void MaxAdsManager::HideBanner() {
  if (isBannerShowing) Sdk().HideBanner(BannerAdUnitId);
}

// A toggle, not a plain show: calls alternate between showing and hiding, starting with a show.
void MaxAdsManager::DisplayBanner() {
  if (isBannerShowing)
    Sdk().HideBanner(BannerAdUnitId);
  else
    Sdk().ShowBanner(BannerAdUnitId);
  isBannerShowing = !isBannerShowing;
}

void MaxAdsManager::InitializeMRecAds() {
  if (MRecAdUnitId.empty()) return;
  MediationAdEvents e;
  e.onAdLoaded = LogOnly<Unit, const MediationAdInfo&>(*this, "MRec ad loaded");
  e.onAdLoadFailed =
      OnMainThread(*this, [](MaxAdsManager& self, Unit, const MediationErrorInfo& error) {
        self.engine().log().Info(std::string("MRec ad failed to load with error code: ") +
                                 platform::sdk::ToString(error.code));
      });
  e.onAdClicked = LogOnly<Unit, const MediationAdInfo&>(*this, "MRec ad clicked");
  e.onAdRevenuePaid = LogOnly<Unit, const MediationAdInfo&>(*this, "MRec ad revenue paid");
  Sdk().Subscribe(MediationAdKind::MRec, std::move(e));
  // The view is only created here; the first ToggleMRecVisibility call asks the SDK to show it.
  Sdk().CreateMRec(MRecAdUnitId, platform::sdk::MediationAdViewPosition::BottomCenter);
}

// Expects InitializeMRecAds to have created the view first. The flag starts false, so the first
// call shows, the second hides, and so on.
void MaxAdsManager::ToggleMRecVisibility() {
  if (isMRecShowing)
    Sdk().HideMRec(MRecAdUnitId);
  else
    Sdk().ShowMRec(MRecAdUnitId);
  isMRecShowing = !isMRecShowing;
}

}  // namespace AdsMediation
