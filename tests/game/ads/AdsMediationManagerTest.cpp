/*
 * Runs the front door together with both back ends against scripted SDK simulators, stepping fixed
 * frames so that timers, loads and callbacks replay exactly. A test usually scripts the simulators
 * first, then builds the ads object, steps until ads are loaded and the spacing timer has run out,
 * calls the front door and counts what reached each simulator. Stored settings and simulator
 * scripts go in before the object is built, because start-up reads them. The spacing timer is the
 * state most tests turn on: an attempt is judged by whether it was ignored, restarted the timer or
 * showed an ad.
 */
#include "game/ads/AdsMediationManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AdsFixture.h"

namespace adstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FrontDoor : public AdsTest {
 protected:
  // Adds up both networks because either may serve a front-door attempt. The mediation count is
  // not split by ad kind, so a rewarded ad shown there would be counted too.
  int InterstitialsShown() {
    return adNetwork().calls().CountCalls("InterstitialAd.Show") +
           mediation().calls().CountCalls("ShowAd");
  }
  // Returns void because ASSERT_TRUE needs it; on a timeout the failure ends this helper, and the
  // calling test goes on to its next line.
  void WaitForBothInterstitials(AdsObject& ads) {
    ASSERT_TRUE(RunUntil(
        [&] { return ads.admob->IsInterstitialLoaded() && ads.max->IsInterstitialLoaded(); }));
  }
  // Tests for zero or below, since a frame step can carry the timer past zero. The usual 10 s take
  // about 600 frames, well within RunUntil's limit of 30 s.
  void WaitOutQuietTime(AdsObject& ads) {
    ASSERT_TRUE(RunUntil([&] { return ads.front->interAdDelayTimer <= 0; }));
  }
};

TEST_F(FrontDoor, QuietTimeAfterStartUpAllowsNoInterstitialAndKeepsTheTimerRunning) {
  UseSdks(kConsentAllows);
  AdsObject ads = MakeAds();
  // MakeAds sets the delay while awake is deferred, so the timer starts from that 10 and not from
  // the component's own default.
  EXPECT_FLOAT_EQ(ads.front->interAdDelayTimer, 10.0f);
  WaitForBothInterstitials(ads);
  // Brings the timer clearly below 10, so a restart by the refused attempt would show in the
  // comparison.
  Seconds(2);
  EXPECT_FALSE(ads.front->CanShowInterstitial());
  const float before = ads.front->interAdDelayTimer;
  ads.front->ShowInterstitial();
  EXPECT_FLOAT_EQ(ads.front->interAdDelayTimer, before);  // not restarted
  Frames(5);
  EXPECT_EQ(InterstitialsShown(), 0);
  WaitOutQuietTime(ads);
  // Both ads were loaded before the refusal above, so the timer alone held them back.
  EXPECT_TRUE(ads.front->CanShowInterstitial());
}

TEST_F(FrontDoor, OnlyTheFirstOfTwoAttemptsInOneFrameCanShow) {
  UseSdks(kConsentAllows);
  AdsObject ads = MakeAds();
  WaitForBothInterstitials(ads);
  WaitOutQuietTime(ads);
  ads.front->ShowInterstitial();
  ads.front->ShowInterstitial();
  // The first call puts the timer back to 10, and with no frame in between the second call already
  // falls into the new quiet time.
  EXPECT_FLOAT_EQ(ads.front->interAdDelayTimer, 10.0f);
  Frames(3);
  EXPECT_EQ(InterstitialsShown(), 1);
}

TEST_F(FrontDoor, AttemptWithNothingReadyStillRestartsTheSpacing) {
  UseSdks(R"({"consent": {"initialStatus": "NotRequired"},
              "adNetwork": {"interstitial": {"load": "noFill"}},
              "mediation": {"interstitial": {"load": "noFill"}}})");
  AdsObject ads = MakeAds();
  WaitOutQuietTime(ads);
  EXPECT_FALSE(ads.front->CanShowInterstitial());
  ads.front->ShowInterstitial();
  // The attempt restarts the spacing, not a successful show: here both networks answer every
  // interstitial load with no fill.
  EXPECT_FLOAT_EQ(ads.front->interAdDelayTimer, 10.0f);
  Seconds(9.5);
  ads.front->ShowInterstitial();  // too early: ignored
  // About 10 - 9.5 = 0.5 s is left. Had the early attempt restarted the timer it would read 10, so
  // the upper bound is what proves it was ignored.
  EXPECT_GT(ads.front->interAdDelayTimer, 0.0f);
  EXPECT_LT(ads.front->interAdDelayTimer, 1.0f);
  // Carries the remaining half second past zero, so the next attempt counts again.
  Seconds(1);
  ads.front->ShowInterstitial();
  EXPECT_FLOAT_EQ(ads.front->interAdDelayTimer, 10.0f);
  EXPECT_EQ(InterstitialsShown(), 0);
}

TEST_F(FrontDoor, TheDirectNetworkIsPreferredWhenBothAreReady) {
  UseSdks(kConsentAllows);
  AdsObject ads = MakeAds();
  WaitForBothInterstitials(ads);
  WaitOutQuietTime(ads);
  ads.front->ShowInterstitial();
  Frames(2);
  EXPECT_EQ(adNetwork().calls().CountCalls("InterstitialAd.Show"), 1);
  EXPECT_EQ(mediation().calls().CountCalls("ShowAd"), 0);
  ASSERT_TRUE(adNetwork().Screen().overlay);
  EXPECT_EQ(adNetwork().Screen().overlay->kind, "Interstitial");
}

TEST_F(FrontDoor, TheMediationSdkServesWhenTheDirectNetworkHasNothing) {
  UseSdks(R"({"consent": {"initialStatus": "NotRequired"},
              "adNetwork": {"interstitial": {"load": "noFill"}}})");
  AdsObject ads = MakeAds();
  // Waits for the mediation ad alone; WaitForBothInterstitials would time out, as the direct
  // network never fills.
  ASSERT_TRUE(RunUntil([&] { return ads.max->IsInterstitialLoaded(); }));
  WaitOutQuietTime(ads);
  ads.front->ShowInterstitial();
  Frames(2);
  EXPECT_EQ(mediation().calls().CountCalls("ShowAd"), 1);
  ASSERT_TRUE(mediation().Screen().overlay);
}

TEST_F(FrontDoor, RemovedAdsStopInterstitialsButNotRewardedVideos) {
  UseSdks(R"({"consent": {"initialStatus": "NotRequired"},
              "adNetwork": {"rewarded": {"durationMs": 500}}})");
  AdsObject ads = MakeAds();
  WaitForBothInterstitials(ads);
  // The banner has to be on screen first, or its disappearance after OnRemoveAds would prove
  // nothing.
  ASSERT_TRUE(RunUntil([&] { return !adNetwork().Screen().banners.empty(); }));
  ads.front->OnRemoveAds();
  EXPECT_TRUE(ads.front->isAdsRemoved);
  EXPECT_EQ(engine_.settings().GetInt("RemoveAds"), 1);
  EXPECT_FALSE(engine_.settings().dirty());  // already on disk
  EXPECT_THAT(adNetwork().Screen().banners, IsEmpty());

  // With the quiet time over and both interstitials loaded, only the removal can explain the
  // refusal below.
  WaitOutQuietTime(ads);
  EXPECT_FALSE(ads.front->CanShowInterstitial());
  ads.front->ShowInterstitial();
  // Even an attempt blocked by removed ads restarts the spacing.
  EXPECT_FLOAT_EQ(ads.front->interAdDelayTimer, 10.0f);
  Frames(3);
  EXPECT_EQ(InterstitialsShown(), 0);

  RewardAnswers answers;
  ASSERT_TRUE(RunUntil([&] { return ads.admob->CanShowRewaredVideo(); }));
  ads.front->ShowRewardedVideo(answers.Success(), answers.Failure());
  ASSERT_TRUE(RunUntil([&] { return !answers.success.empty(); }));
  EXPECT_THAT(answers.success, ElementsAre("Reward Earned!"));
  EXPECT_THAT(answers.failure, IsEmpty());
}

struct StoredRemoval {
  const char* name;
  // Empty leaves the setting unwritten, which is a different case from a stored 0.
  std::optional<int> stored;
  bool removed;
};

class RemoveAdsSetting : public AdsTest, public ::testing::WithParamInterface<StoredRemoval> {};

TEST_P(RemoveAdsSetting, OnlyOneMeansRemoved) {
  // Written before MakeAds because the flag is checked straight after it, without a frame in
  // between.
  if (GetParam().stored) engine_.settings().SetInt("RemoveAds", *GetParam().stored);
  UseSdks(kConsentAllows);
  AdsObject ads = MakeAds();
  EXPECT_EQ(ads.front->isAdsRemoved, GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Values, RemoveAdsSetting,
                         ::testing::Values(StoredRemoval{"One", 1, true},
                                           StoredRemoval{"Two", 2, false},
                                           StoredRemoval{"Zero", 0, false},
                                           StoredRemoval{"Missing", std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontDoor, TimeScaleZeroFreezesTheSpacingTimer) {
  UseSdks(kConsentAllows);
  AdsObject ads = MakeAds();
  Seconds(3);
  const float before = ads.front->interAdDelayTimer;
  engine_.time().timeScale = 0;
  // Sixty seconds would use up the remaining 7 s or so many times over if the timer ran on
  // unscaled time.
  Seconds(60);
  EXPECT_FLOAT_EQ(ads.front->interAdDelayTimer, before);
  engine_.time().timeScale = 1;
  Seconds(1);
  // The tolerance of 0.05 s is three frames at 1/60 s.
  EXPECT_NEAR(ads.front->interAdDelayTimer, before - 1.0f, 0.05f);
}

// Silence belongs to the front door: MaxAdsManager, asked directly with nothing ready, calls the
// failure callback at once.
TEST_F(FrontDoor, RewardedRequestWithNothingReadyCallsNeitherCallback) {
  UseSdks(R"({"consent": {"initialStatus": "NotRequired"},
              "adNetwork": {"rewarded": {"load": "noFill"}},
              "mediation": {"rewarded": {"load": "noFill"}}})");
  AdsObject ads = MakeAds();
  // Lets both back ends start and see their rewarded loads fail before the request.
  Seconds(3);
  RewardAnswers answers;
  ads.front->ShowRewardedVideo(answers.Success(), answers.Failure());
  Seconds(3);
  EXPECT_THAT(answers.success, IsEmpty());
  EXPECT_THAT(answers.failure, IsEmpty());
  EXPECT_EQ(adNetwork().calls().CountCalls("RewardedAd.Show"), 0);
  EXPECT_EQ(mediation().calls().CountCalls("ShowAd"), 0);
}

TEST_F(FrontDoor, ANewLoadOfItsSceneDestroysTheCopyAndRerunsTheConsentCheck) {
  // The error leaves consent unsettled, so the second load has something to gather; with consent
  // obtained earlier the flow logs no gathering at all.
  UseSdks(R"({"consent": {"update": {"error": {"code": 2, "message": "offline"}}}})");
  // Each load builds a complete new ads object, so the second one brings a duplicate front door.
  engine_.RegisterScene(0, "Menu", [this](engine::Engine&) { MakeAds(); });
  engine_.LoadScene(0);
  Frames(3);
  auto* survivor = AdsMediationManager::instance.get();
  ASSERT_NE(survivor, nullptr);
  EXPECT_EQ(LogCount("Google Mobile Ads gathering consent."), 1);
  EXPECT_EQ(LogCount("Failed to gather consent with error: offline"), 1);
  // Leaves the timer near 6. After the reload and three frames it should be slightly lower, while
  // a restart would put it back near 10.
  Seconds(4);
  const float timer = survivor->interAdDelayTimer;

  engine_.LoadScene(0);
  Frames(3);
  EXPECT_EQ(AdsMediationManager::instance.get(), survivor);
  EXPECT_EQ(engine_.FindObjectsOfType<AdsMediationManager>().size(), 1u);
  EXPECT_EQ(engine_.FindObjectsOfType<MaxAdsManager>().size(), 1u);
  EXPECT_LT(survivor->interAdDelayTimer, timer);  // kept running, not restarted
  EXPECT_EQ(LogCount("Google Mobile Ads gathering consent."), 2);
  EXPECT_EQ(LogCount("Failed to gather consent with error: offline"), 2);
}

// The consent flow as the front door runs it, for each consent status and for errors.
struct ConsentFlow {
  const char* name;
  // JSON value for the script's "consent" key, pasted in as it stands.
  const char* consent;
  std::vector<std::string> lines;  // the front door's and the consent component's lines
  bool adsStarted;
};

class FrontDoorConsent : public AdsTest, public ::testing::WithParamInterface<ConsentFlow> {};

TEST_P(FrontDoorConsent, AdsStartOnlyWhenConsentAllows) {
  UseSdks(std::string(R"({"consent": )") + GetParam().consent + "}");
  AdsObject ads = MakeAds();
  Seconds(1);
  std::vector<std::string> lines;
  // Keeps the consent and start-up lines by their prefixes. Comparing the whole list then checks
  // their order and catches repeated or extra ones; a new message with another prefix would go
  // unnoticed.
  for (const auto& entry : engine_.log().Captured()) {
    const auto& t = entry.text;
    if (t.starts_with("Google Mobile Ads") || t.starts_with("Consent Update") ||
        t.starts_with("Failed to gather") || t.starts_with("Initializing Ads"))
      lines.push_back(t);
  }
  EXPECT_EQ(lines, GetParam().lines);
  // Both back ends must start exactly once or not at all; one starting alone fails the test.
  EXPECT_EQ(adNetwork().calls().CountCalls("Initialize"), GetParam().adsStarted ? 1 : 0);
  EXPECT_EQ(mediation().calls().CountCalls("InitializeSdk"), GetParam().adsStarted ? 1 : 0);
  EXPECT_EQ(ads.admob->isInitialized, GetParam().adsStarted);
  EXPECT_EQ(ads.max->isInitialized, GetParam().adsStarted);
}

// Consent obtained earlier starts the ads with no line logged, not even the initialising one. A
// form closed undecided is no error, yet the status stays Required and the ads stay off. The
// response line also precedes both kinds of error, so it does not signal success.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FrontDoorConsent,
    ::testing::Values(
        ConsentFlow{
            "ObtainedEarlier", R"({"region": "Eea", "initialStatus": "Obtained"})", {}, true},
        ConsentFlow{"NotRequired",
                    R"({"region": "NotEea"})",
                    {"Google Mobile Ads gathering consent.", "Consent Update Response Received",
                     "Google Mobile Ads consent updated: NotRequired", "Initializing Ads!!!!!"},
                    true},
        ConsentFlow{"RequiredAndGiven",
                    R"({"region": "Eea", "form": "answer"})",
                    {"Google Mobile Ads gathering consent.", "Consent Update Response Received",
                     "Google Mobile Ads consent updated: Obtained", "Initializing Ads!!!!!"},
                    true},
        ConsentFlow{"FormClosedUndecided",
                    R"({"region": "Eea", "form": {"result": "Required"}})",
                    {"Google Mobile Ads gathering consent.", "Consent Update Response Received",
                     "Google Mobile Ads consent updated: Required"},
                    false},
        ConsentFlow{"UpdateError",
                    R"({"region": "Eea", "update": {"error": {"code": 2, "message": "offline"}}})",
                    {"Google Mobile Ads gathering consent.", "Consent Update Response Received",
                     "Failed to gather consent with error: offline"},
                    false},
        ConsentFlow{
            "FormError",
            R"({"region": "Eea", "form": {"loadError": {"code": 7, "message": "no form"}}})",
            {"Google Mobile Ads gathering consent.", "Consent Update Response Received",
             "Failed to gather consent with error: no form"},
            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrontDoor, ConsentErrorsAreLoggedAsErrors) {
  UseSdks(R"({"consent": {"update": {"error": {"code": 2, "message": "offline"}}}})");
  MakeAds();
  Seconds(1);
  for (const auto& entry : engine_.log().Captured()) {
    if (entry.text == "Failed to gather consent with error: offline") {
      EXPECT_EQ(entry.level, engine::LogLevel::Error);
    }
  }
  // Needed because the loop above checks nothing when the line is absent.
  EXPECT_TRUE(Logged("Failed to gather consent with error: offline"));
}

}  // namespace
}  // namespace adstest
