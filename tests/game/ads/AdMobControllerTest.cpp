/*
 * Runs the ad controller against a scripted ad network and checks the network calls, the log lines
 * and the answers given to callers. A test builds its scene with Make, whose script decides how
 * loads and shows turn out, then lets frames or seconds pass and reads the recorded calls or the
 * log. Retry timing is read from the gaps between recorded load calls, so an extra or missing
 * request shifts the numbers. Reward requests enter either through the front object or directly at
 * the controller, and their callbacks collect the answers.
 */
#include "game/ads/AdMobController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AdsFixture.h"

using game::GoogleMobileAdsConsentController;

namespace adstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Both must match the recorded call text exactly, unit id included, so they change together with
// the ids set in Make.
constexpr const char* kLoadInterstitial = "LoadInterstitialAd(admob-interstitial)";
constexpr const char* kLoadRewarded = "LoadRewardedAd(admob-rewarded)";

// The direct-network back end beside a front door, without the mediation back end.
class AdMobTest : public AdsTest {
 protected:
  // adNetworkScript is pasted unquoted into the JSON, so it must be a complete JSON value, such as
  // "{}" when nothing special is scripted. configure runs last and can override the ids set here.
  AdMobController* Make(const std::string& adNetworkScript,
                        const std::function<void(AdMobController&)>& configure = {}) {
    UseSdks(R"({"consent": {"initialStatus": "NotRequired"}, "adNetwork": )" + adNetworkScript +
            "}");
    // Awake calls wait until this scope ends at the return, so the components wake with the delay,
    // the ids and configure's changes already set.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("Ads");
    front = object->AddComponent<AdsMediationManager>();
    object->AddComponent<GoogleMobileAdsConsentController>();
    auto* admob = object->AddComponent<AdMobController>();
    front->interstitialAdDelay = 0;
    admob->androidBannerId = "admob-banner";
    admob->androidInterstitialId = "admob-interstitial";
    admob->androidRewardedVideoId = "admob-rewarded";
    if (configure) configure(*admob);
    return admob;
  }

  std::vector<std::string> LogTexts() { return engine_.log().CapturedTexts(); }

  AdsMediationManager* front = nullptr;
};

TEST_F(AdMobTest, InitialisationCompletesInTheNextFrameUpdateThenRequestsInOrder) {
  AdMobController* admob = Make("{}");
  Frames(1);  // the SDK completes at the end of this frame
  // The SDK reports itself ready one frame before the controller does, since the completion is
  // passed on through ExecuteInUpdate to the next frame's update.
  EXPECT_TRUE(adNetwork().IsInitialized());
  EXPECT_FALSE(admob->isInitialized);
  Frames(1);
  EXPECT_TRUE(admob->isInitialized);
  // The list is exact: a banner, then a rewarded and then an interstitial ad, each asked for once.
  EXPECT_THAT(adNetwork().calls().Calls(),
              ElementsAre("Initialize()", "ExecuteInUpdate()",
                          "CreateBannerView(admob-banner, 320x50, Top)",
                          "BannerView.SetEventHandlers(admob-banner)",
                          "BannerView.LoadAd(admob-banner)", kLoadRewarded, kLoadInterstitial));
  const auto texts = LogTexts();
  // Gives a text's position in the log, so a smaller number means logged earlier; an absent text
  // gives the log's length.
  auto at = [&](const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) - texts.begin();
  };
  EXPECT_LT(at("Admob Initialization Complete"), at("Requesting Admob Banner ad."));
  EXPECT_LT(at("Requesting Admob Banner ad."), at("Requesting Admob Interstitial ad."));

  Frames(2);
  ASSERT_EQ(adNetwork().Screen().banners.size(), 1u);
  EXPECT_EQ(adNetwork().Screen().banners[0].position, platform::sdk::AdScreenPosition::TopCenter);
  EXPECT_TRUE(Logged("Banner Ad Loaded"));
  EXPECT_TRUE(Logged("Banner ad received a paid event. (currency: USD, value: 1000"));

  admob->InitializeAds();  // once initialised: nothing
  Frames(2);
  EXPECT_EQ(adNetwork().calls().CountCalls("Initialize"), 1);
}

TEST_F(AdMobTest, InitialisingTwiceBeforeCompletionRequestsOnce) {
  AdMobController* admob = Make(R"({"initLatencyMs": 200})");
  admob->InitializeAds();
  Seconds(1);
  // The 200 ms latency keeps the first call pending when the second arrives. Both reach the SDK,
  // but the completion is handled once, so nothing is requested twice.
  EXPECT_EQ(adNetwork().calls().CountCalls("Initialize"), 2);
  EXPECT_EQ(LogCount("Admob Initialization Complete"), 1);
  EXPECT_EQ(adNetwork().calls().CountCalls("LoadInterstitialAd"), 1);
  EXPECT_EQ(adNetwork().LiveBannerCount(), 1);
}

TEST_F(AdMobTest, BackOffCountsEveryFailureOfTheRunAndNeverResets) {
  AdMobController* admob =
      Make(R"({"interstitial": {"loads": ["noFill", "noFill", "noFill", "fill"],
                                                    "load": "noFill", "durationMs": 1000}})");
  // The first three loads fail and the fourth fills, so this takes about 2 + 4 + 8 = 14 seconds.
  // Loads after the listed four fall back to noFill.
  ASSERT_TRUE(RunUntil([&] { return admob->IsInterstitialLoaded(); }));
  EXPECT_TRUE(Logged("Interstitial ad loaded."));
  EXPECT_EQ(LogCount("Interstitial ad failed to load with error: No fill."), 3);
  admob->ShowInterstitialAd();
  ASSERT_TRUE(RunUntil([&] { return Logged("Interstitial ad closed."); }));
  Seconds(20);
  const auto gaps = Gaps(CallTimes(adNetwork(), kLoadInterstitial));
  ASSERT_GE(gaps.size(), 5u);
  // The wait is 2 to the power of the failures so far. gaps[3] is left out because it spans the
  // showing of the ad, not a back-off; the load after it is the fourth failure, giving 16, where a
  // reset count would give 2.
  EXPECT_NEAR(gaps[0], 2, 0.1);
  EXPECT_NEAR(gaps[1], 4, 0.1);
  EXPECT_NEAR(gaps[2], 8, 0.1);
  EXPECT_NEAR(gaps[4], 16, 0.1);  // the fourth failure of the run, after a success
}

TEST_F(AdMobTest, TheBackOffStopsGrowingAt128Seconds) {
  Make(R"({"rewarded": {"load": {"error": "NetworkError"}}})");
  // The seven waits up to 128 add up to 254 seconds and a second 128 makes 382, so 400 seconds
  // hold eight gaps. Unbounded doubling would make the eighth 256.
  Seconds(400);
  ExpectGaps(Gaps(CallTimes(adNetwork(), kLoadRewarded)), {2, 4, 8, 16, 32, 64, 128, 128});
  EXPECT_TRUE(Logged("Rewarded ad failed to load with error: "));
  EXPECT_TRUE(Logged("Network error.--2"));
}

TEST_F(AdMobTest, ALoadWithNeitherAdNorErrorIsRetried) {
  Make(R"({"interstitial": {"loads": ["empty"]}})");
  Seconds(3);
  EXPECT_TRUE(Logged("Interstitial ad failed to load."));
  ExpectGaps(Gaps(CallTimes(adNetwork(), kLoadInterstitial)), {2});
  EXPECT_TRUE(Logged("Interstitial ad loaded."));
}

struct RewardCase {
  const char* name;
  // A JSON value placed in the script, so a plain word carries its own quotes.
  const char* show;
  // Exactly one of the two lists is filled per case, since a request gets a single answer.
  std::vector<std::string> success;
  std::vector<std::string> failure;
};

class AdMobRewardCheck : public AdMobTest, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(AdMobRewardCheck, AnswersATenthOfASecondAfterTheCloseAndReloads) {
  AdMobController* admob =
      Make(std::string(R"({"rewarded": {"durationMs": 1000, "show": )") + GetParam().show + "}}");
  ASSERT_TRUE(RunUntil([&] { return admob->CanShowRewaredVideo(); }));
  const std::size_t loadsBefore = CallTimes(adNetwork(), kLoadRewarded).size();
  RewardAnswers answers;
  double answeredAt = -1;
  // Returns a callback that adds to the given list and notes the time, whichever answer comes.
  auto note = [&](std::vector<std::string>& into) {
    return [&](const std::string& t) {
      into.push_back(t);
      answeredAt = engine_.time().time;
    };
  };
  front->ShowRewardedVideo(note(answers.success), note(answers.failure));
  ASSERT_TRUE(RunUntil([&] { return Logged("Rewarded ad closed."); }));
  double closedAt = 0;
  for (const auto& e : engine_.log().Captured())
    if (e.text == "Rewarded ad closed.") closedAt = e.time;
  Seconds(1);
  EXPECT_EQ(answers.success, GetParam().success);
  EXPECT_EQ(answers.failure, GetParam().failure);
  // Both moments are only seen at frame steps, so the delay may be off by up to two frames.
  EXPECT_NEAR(answeredAt - closedAt, 0.1, 2 * kFrame);
  EXPECT_TRUE(Logged("Checking Reward Earned"));
  EXPECT_EQ(CallTimes(adNetwork(), kLoadRewarded).size(), loadsBefore + 1);
  EXPECT_TRUE(admob->CanShowRewaredVideo());
}

// Closing 200 ms into a 1000 ms ad and an ad that grants no reward end in the same failure answer.
INSTANTIATE_TEST_SUITE_P(
    Paths, AdMobRewardCheck,
    ::testing::Values(RewardCase{"Watched", R"("watch")", {"Reward Earned!"}, {}},
                      RewardCase{"ClosedEarly",
                                 R"({"user": "closeEarly", "closeAfterMs": 200})",
                                 {},
                                 {"Reward Failed!"}},
                      RewardCase{"NotGranted", R"({"reward": false})", {}, {"Reward Failed!"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdMobTest, EachRequestIsAnsweredThroughItsOwnCallbacks) {
  AdMobController* admob = Make(R"({"rewarded": {"durationMs": 300, "shows": ["watch",
                                     {"displayError": {"code": 1, "message": "gone"}}]}})");
  ASSERT_TRUE(RunUntil([&] { return admob->CanShowRewaredVideo(); }));
  RewardAnswers first;
  admob->ShowRewardedAd(first.Success(), first.Failure());
  ASSERT_TRUE(RunUntil([&] { return !first.success.empty(); }));
  ASSERT_TRUE(RunUntil([&] { return admob->CanShowRewaredVideo(); }));
  RewardAnswers second;
  admob->ShowRewardedAd(second.Success(), second.Failure());
  Seconds(1);
  // The second show fails to display. The first list must still hold a single entry afterwards,
  // which shows that the old callbacks were not called again.
  EXPECT_THAT(first.success, ElementsAre("Reward Earned!"));
  EXPECT_THAT(first.failure, IsEmpty());
  EXPECT_THAT(second.failure, ElementsAre("Failed To Show Ad!"));
}

TEST_F(AdMobTest, ShowingWithNothingLoadedAnswersAtOnce) {
  AdMobController* admob = Make(R"({"rewarded": {"load": "noFill"}})");
  Frames(3);
  RewardAnswers answers;
  admob->ShowRewardedAd(answers.Success(), answers.Failure());
  // No frame has passed since the request, so the answer came inside the call itself.
  EXPECT_THAT(answers.failure, ElementsAre("Failed To Load Ad!"));
  EXPECT_EQ(adNetwork().calls().CountCalls("RewardedAd.Show"), 0);
  EXPECT_FALSE(adNetwork().Screen().overlay);
}

TEST_F(AdMobTest, ShowFailuresTellTheCallerAndReloadAtOnce) {
  AdMobController* admob =
      Make(R"({"rewarded": {"show": {"displayError": {"code": 0, "message": "x"}}},
                                    "interstitial": {"show": {"displayError": {"code": 0, "message": "busy"}}}})");
  ASSERT_TRUE(
      RunUntil([&] { return admob->CanShowRewaredVideo() && admob->IsInterstitialLoaded(); }));
  const std::size_t rewardedLoads = CallTimes(adNetwork(), kLoadRewarded).size();
  const std::size_t interLoads = CallTimes(adNetwork(), kLoadInterstitial).size();
  RewardAnswers answers;
  admob->ShowRewardedAd(answers.Success(), answers.Failure());
  admob->ShowInterstitialAd();
  // Three frames are far shorter than the 2 second back-off, so the added loads can only come from
  // an immediate reload.
  Frames(3);
  EXPECT_THAT(answers.failure, ElementsAre("Failed To Show Ad!"));
  EXPECT_TRUE(Logged("Rewarded ad failed to show with error: "));
  EXPECT_TRUE(Logged("Interstitial ad failed to show with error: busy"));
  EXPECT_EQ(CallTimes(adNetwork(), kLoadRewarded).size(), rewardedLoads + 1);
  EXPECT_EQ(CallTimes(adNetwork(), kLoadInterstitial).size(), interLoads + 1);
}

TEST_F(AdMobTest, RemovingAdsStopsInterstitialRequestsOnly) {
  AdMobController* admob =
      Make(R"({"interstitial": {"durationMs": 300}, "rewarded": {"durationMs": 300}})");
  ASSERT_TRUE(
      RunUntil([&] { return admob->IsInterstitialLoaded() && admob->CanShowRewaredVideo(); }));
  front->OnRemoveAds();
  EXPECT_EQ(adNetwork().LiveBannerCount(), 0);
  EXPECT_TRUE(admob->IsInterstitialLoaded());  // the held one stays held

  admob->ShowInterstitialAd();  // shown directly; its close asks for a new one
  ASSERT_TRUE(RunUntil([&] { return Logged("Interstitial ad closed."); }));
  Frames(2);
  // The line is logged before the check for removed ads, so it appears twice while only the first
  // request reached the network.
  EXPECT_EQ(LogCount("Requesting Admob Interstitial ad."), 2);
  EXPECT_EQ(CallTimes(adNetwork(), kLoadInterstitial).size(), 1u);

  admob->RequestBannerAd();
  EXPECT_EQ(adNetwork().LiveBannerCount(), 0);

  RewardAnswers answers;
  admob->ShowRewardedAd(answers.Success(), answers.Failure());
  ASSERT_TRUE(RunUntil([&] { return !answers.success.empty(); }));
  EXPECT_THAT(answers.success, ElementsAre("Reward Earned!"));
  EXPECT_TRUE(RunUntil([&] { return admob->CanShowRewaredVideo(); }));
}

TEST_F(AdMobTest, ASecondBannerRequestDestroysTheFirst) {
  AdMobController* admob = Make("{}");
  Frames(3);
  ASSERT_EQ(adNetwork().LiveBannerCount(), 1);
  admob->RequestBannerAd();
  Frames(2);
  EXPECT_EQ(adNetwork().LiveBannerCount(), 1);
  std::vector<std::string> bannerCalls;
  for (const auto& c : adNetwork().calls().Calls())
    if (c.find("Banner") != std::string::npos) bannerCalls.push_back(c);
  // Destroy stands between the two creations, so the old banner is gone before the new one exists.
  EXPECT_THAT(
      bannerCalls,
      ElementsAre("CreateBannerView(admob-banner, 320x50, Top)",
                  "BannerView.SetEventHandlers(admob-banner)", "BannerView.LoadAd(admob-banner)",
                  "BannerView.Destroy(admob-banner)", "CreateBannerView(admob-banner, 320x50, Top)",
                  "BannerView.SetEventHandlers(admob-banner)", "BannerView.LoadAd(admob-banner)"));
  EXPECT_EQ(adNetwork().Screen().banners.size(), 1u);
}

TEST_F(AdMobTest, EmptyUnitIdsAreNeverRequested) {
  Make("{}", [](AdMobController& admob) {
    admob.androidBannerId.clear();
    admob.androidInterstitialId.clear();
    admob.androidRewardedVideoId.clear();
  });
  Seconds(2);
  EXPECT_TRUE(Logged("Requesting Admob Banner ad."));
  EXPECT_TRUE(Logged("Requesting Admob Interstitial ad."));
  // The log lines come before the id check, so they appear although only the two start-up calls
  // reach the SDK.
  EXPECT_THAT(adNetwork().calls().Calls(), ElementsAre("Initialize()", "ExecuteInUpdate()"));
}

TEST_F(AdMobTest, FullScreenEventsAreLogged) {
  AdMobController* admob = Make(R"({"interstitial": {"durationMs": 200, "paidMicros": 4200}})");
  ASSERT_TRUE(RunUntil([&] { return admob->IsInterstitialLoaded(); }));
  admob->ShowInterstitialAd();
  Frames(2);
  // The ad stays up for 200 ms, so the click has to fall within that time, here two frames after
  // the show.
  EXPECT_TRUE(adNetwork().UserClickAd());
  ASSERT_TRUE(RunUntil([&] { return Logged("Interstitial ad closed."); }));
  EXPECT_TRUE(Logged("Interstitial ad opening."));
  EXPECT_TRUE(Logged("Interstitial ad recorded an impression."));
  EXPECT_TRUE(Logged("Interstitial ad recorded a click."));
  // The scripted paidMicros is logged unconverted: 4200 stays 4200.
  EXPECT_TRUE(Logged("Interstitial ad received a paid event. (currency: USD, value: 4200"));
}

}  // namespace
}  // namespace adstest
