/*
 * Drives the mediation simulator on a hand-advanced clock and checks which events its subscribers
 * hear, in what order and at what simulated millisecond. Start builds the simulator from a JSON
 * script, Initialize gets past SDK startup, and the tests then load, show and act as the user.
 * Those actions queue events that reach the listeners when Advance runs, while IsAdReady, Screen
 * and the user calls answer at once. Listeners write text lines to one shared list, so tests that
 * compare the whole list clear it after setup.
 */
#include "platform/sdk/MediationSdkSimulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SdkTestScripts.h"

namespace platform::sdk {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kUnit = "unit-1";

// A mediation simulator in manual delivery with a subscriber that writes down what it hears.
class MediationSim : public ::testing::Test {
 protected:
  // Has to run first, since sim is null until then. A script that does not parse is reported as a
  // test failure, but the simulator is still built.
  void Start(const char* script) {
    MediationSdkSimulatorOptions options;
    options.delivery = SdkDelivery::Manual;
    options.script = sdk_test::Mediation(script);
    sim = std::make_unique<MediationSdkSimulator>(std::move(options));
    for (auto kind :
         {MediationAdKind::Interstitial, MediationAdKind::Rewarded,
          MediationAdKind::RewardedInterstitial, MediationAdKind::Banner, MediationAdKind::MRec})
      sim->Subscribe(kind, Listener(ToString(kind)));
    sim->SubscribeSdkInitialized(
        [this](const MediationSdkConfiguration&) { heard.push_back("initialized"); });
  }

  // Advance(0) delivers only what is already due, so this suits scripts without initLatencyMs;
  // with a latency of 100 the SDK would still be uninitialised here and later loads would fail.
  void Initialize() {
    sim->InitializeSdk();
    sim->Advance(0);
    heard.clear();
  }

  MediationAdEvents Listener(std::string kind) {
    MediationAdEvents e;
    e.onAdLoaded = [this, kind](const std::string&, const MediationAdInfo&) {
      heard.push_back(kind + " loaded");
    };
    e.onAdLoadFailed = [this, kind](const std::string&, const MediationErrorInfo& error) {
      heard.push_back(kind + " load failed " + ToString(error.code));
    };
    e.onAdDisplayFailed = [this, kind](const std::string&, const MediationErrorInfo& error,
                                       const MediationAdInfo&) {
      heard.push_back(kind + " display failed " + ToString(error.code));
    };
    e.onAdDisplayed = [this, kind](const std::string&, const MediationAdInfo&) {
      heard.push_back(kind + " displayed");
    };
    e.onAdHidden = [this, kind](const std::string&, const MediationAdInfo&) {
      heard.push_back(kind + " hidden");
    };
    e.onAdReceivedReward = [this, kind](const std::string&, const MediationReward&,
                                        const MediationAdInfo&) {
      heard.push_back(kind + " reward");
    };
    e.onAdClicked = [this, kind](const std::string&, const MediationAdInfo&) {
      heard.push_back(kind + " clicked");
    };
    e.onAdRevenuePaid = [this, kind](const std::string&, const MediationAdInfo& info) {
      // Revenue is printed in whole millionths, so 0.001 becomes 1000 and the expected strings
      // need no floating-point text.
      heard.push_back(kind + " paid " + std::to_string(static_cast<int>(info.revenue * 1e6)));
    };
    return e;
  }

  // One simulated second is enough because none of the scripts used with this sets a load latency.
  // The loaded line stays in heard.
  void LoadAndWait(MediationAdKind kind) {
    sim->LoadAd(kind, kUnit);
    sim->Advance(1000);
  }

  std::unique_ptr<MediationSdkSimulator> sim;
  std::vector<std::string> heard;
};

// A load made before initialisation is not held back until the SDK is up; it fails within the
// first 99 ms. One more millisecond reaches the latency of 100 and brings the initialized event.
TEST_F(MediationSim, InitialisesAfterItsLatencyAndFailsLoadsBeforeThat) {
  Start(R"({"initLatencyMs": 100})");
  sim->LoadAd(MediationAdKind::Interstitial, kUnit);
  sim->InitializeSdk();
  sim->Advance(99);
  EXPECT_THAT(heard, ElementsAre("Interstitial load failed Unspecified"));
  EXPECT_FALSE(sim->IsInitialized());
  sim->Advance(1);
  EXPECT_THAT(heard, ElementsAre("Interstitial load failed Unspecified", "initialized"));
  EXPECT_TRUE(sim->IsInitialized());
}

// Each call uses up one entry of loads, and load answers once the list has run out: calls 1 to 4
// give NoFill, NetworkTimeout, a fill and NoNetwork, and call 5 falls back to fill. Advancing by
// the latency of 10 delivers each outcome before the next request.
TEST_F(MediationSim, LoadOutcomesFollowTheScriptCallByCall) {
  Start(R"({"interstitial": {"latencyMs": 10,
                             "loads": ["noFill", {"error": "NetworkTimeout"}, "fill",
                                       {"error": {"code": "NoNetwork"}}],
                             "load": "fill"}})");
  Initialize();
  for (int i = 0; i < 5; ++i) {
    sim->LoadAd(MediationAdKind::Interstitial, kUnit);
    sim->Advance(10);
  }
  EXPECT_THAT(heard, ElementsAre("Interstitial load failed NoFill",
                                 "Interstitial load failed NetworkTimeout", "Interstitial loaded",
                                 "Interstitial load failed NoNetwork", "Interstitial loaded"));
}

// Readiness changes with the event, not the request: at 49 ms of a 50 ms latency the ad is
// unready, at 50 it is ready. It is tracked per kind and per unit id.
TEST_F(MediationSim, AdIsReadyOnlyOnceItsLoadedEventIsDelivered) {
  Start(R"({"rewarded": {"latencyMs": 50}})");
  Initialize();
  sim->LoadAd(MediationAdKind::Rewarded, kUnit);
  sim->Advance(49);
  EXPECT_FALSE(sim->IsAdReady(MediationAdKind::Rewarded, kUnit));
  sim->Advance(1);
  EXPECT_TRUE(sim->IsAdReady(MediationAdKind::Rewarded, kUnit));
  EXPECT_FALSE(sim->IsAdReady(MediationAdKind::Interstitial, kUnit));
  EXPECT_FALSE(sim->IsAdReady(MediationAdKind::Rewarded, "other-unit"));
}

TEST_F(MediationSim, ShowWithoutALoadedAdFailsWithNotReady) {
  Start("{}");
  Initialize();
  sim->ShowAd(MediationAdKind::Interstitial, kUnit, "", "");
  sim->Advance(0);
  EXPECT_THAT(heard, ElementsAre("Interstitial display failed FullscreenAdNotReady"));
  EXPECT_FALSE(sim->Screen().overlay);
}

// Advancing 1000 of 3000 ms leaves 2.0 seconds on the countdown; the other 2000 brings it to zero,
// where the watch behaviour closes the ad without a user call.
TEST_F(MediationSim, InterstitialCountsDownBecomesClosableAndIsClosedAtTheEnd) {
  Start(R"({"interstitial": {"durationMs": 3000, "show": "watch"}})");
  Initialize();
  LoadAndWait(MediationAdKind::Interstitial);
  heard.clear();
  sim->ShowAd(MediationAdKind::Interstitial, kUnit, "", "");
  // Showing uses up the ad at once, before the displayed event has been delivered.
  EXPECT_FALSE(sim->IsAdReady(MediationAdKind::Interstitial, kUnit));
  sim->Advance(1000);
  EXPECT_THAT(heard, ElementsAre("Interstitial displayed", "Interstitial paid 1000"));
  auto overlay = sim->Screen().overlay;
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->kind, "Interstitial");
  EXPECT_DOUBLE_EQ(overlay->remainingSeconds, 2.0);
  EXPECT_FALSE(overlay->canClose);
  EXPECT_FALSE(sim->UserClose());

  sim->Advance(2000);
  EXPECT_FALSE(sim->Screen().overlay);
  EXPECT_EQ(heard.back(), "Interstitial hidden");
}

// Under manual the ad stays open when its time is up. After 5000 ms of a 2000 ms ad the remaining
// time is held at 0.0, not -3, until UserClose.
TEST_F(MediationSim, ManualInterstitialWaitsForTheUserAfterItsCountdown) {
  Start(R"({"interstitial": {"durationMs": 2000, "show": "manual"}})");
  Initialize();
  LoadAndWait(MediationAdKind::Interstitial);
  sim->ShowAd(MediationAdKind::Interstitial, kUnit, "", "");
  sim->Advance(5000);
  auto overlay = sim->Screen().overlay;
  ASSERT_TRUE(overlay);
  EXPECT_TRUE(overlay->canClose);
  EXPECT_DOUBLE_EQ(overlay->remainingSeconds, 0.0);
  EXPECT_TRUE(sim->UserClickAd());
  EXPECT_TRUE(sim->UserClose());
  sim->Advance(0);
  EXPECT_FALSE(sim->Screen().overlay);
  EXPECT_THAT(heard, ::testing::IsSupersetOf({"Interstitial clicked", "Interstitial hidden"}));
}

// The show text is pasted into the script as raw JSON, so a plain word needs its own quotes.
struct RewardCase {
  const char* name;
  const char* show;
  std::vector<std::string> afterDisplay;  // what is heard after displayed + paid
};

class MediationRewardPaths : public MediationSim,
                             public ::testing::WithParamInterface<RewardCase> {};

// Advancing 10,000 covers the slowest case, a 3000 ms ad with a reward 50 ms after it closes. The
// comparison is ordered, which tells reward then hidden from hidden then reward.
TEST_P(MediationRewardPaths, UserBehaviourDecidesRewardAndClose) {
  const std::string script =
      std::string(R"({"rewarded": {"durationMs": 3000, "show": )") + GetParam().show + "}}";
  Start(script.c_str());
  Initialize();
  LoadAndWait(MediationAdKind::Rewarded);
  heard.clear();
  sim->ShowAd(MediationAdKind::Rewarded, kUnit, "", "");
  sim->Advance(10'000);
  std::vector<std::string> expected{"Rewarded displayed", "Rewarded paid 1000"};
  expected.insert(expected.end(), GetParam().afterDisplay.begin(), GetParam().afterDisplay.end());
  EXPECT_EQ(heard, expected);
  EXPECT_FALSE(sim->Screen().overlay);
}

// Closing at 500 of 3000 ms forfeits the reward, while reward set to false withholds it even after
// a full watch. Names become part of the test names, so they must be unique and use only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, MediationRewardPaths,
    ::testing::Values(
        RewardCase{"WatchToEnd", R"("watch")", {"Rewarded reward", "Rewarded hidden"}},
        RewardCase{
            "CloseEarly", R"({"user": "closeEarly", "closeAfterMs": 500})", {"Rewarded hidden"}},
        RewardCase{"WatchedButNoReward", R"({"reward": false})", {"Rewarded hidden"}},
        RewardCase{"RewardAfterClose",
                   R"({"rewardAfterClose": true, "rewardDelayMs": 50})",
                   {"Rewarded hidden", "Rewarded reward"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The reward delay counts from the close, not the show: hidden comes at 1000 ms, nothing more by
// 1079, and the reward at 1080.
TEST_F(MediationSim, RewardAfterCloseArrivesItsDelayAfterTheHiddenEvent) {
  Start(R"({"rewardedInterstitial": {"durationMs": 1000,
            "show": {"rewardAfterClose": true, "rewardDelayMs": 80}}})");
  Initialize();
  LoadAndWait(MediationAdKind::RewardedInterstitial);
  heard.clear();
  sim->ShowAd(MediationAdKind::RewardedInterstitial, kUnit, "", "");
  sim->Advance(1000);
  EXPECT_EQ(heard.back(), "RewardedInterstitial hidden");
  sim->Advance(79);
  EXPECT_EQ(heard.back(), "RewardedInterstitial hidden");
  sim->Advance(1);
  EXPECT_EQ(heard.back(), "RewardedInterstitial reward");
}

// Watching to the end and closing are separate steps. UserWatchToEnd skips the remaining 29,900 ms
// and earns the reward, yet the overlay stays until UserClose removes it.
TEST_F(MediationSim, ManualRewardedIsDrivenByTheUser) {
  Start(R"({"rewarded": {"durationMs": 30000, "show": "manual"}})");
  Initialize();
  LoadAndWait(MediationAdKind::Rewarded);
  heard.clear();
  sim->ShowAd(MediationAdKind::Rewarded, kUnit, "", "");
  sim->Advance(100);
  auto overlay = sim->Screen().overlay;
  ASSERT_TRUE(overlay);
  EXPECT_TRUE(overlay->rewarded);
  EXPECT_TRUE(overlay->canClose);  // closing a rewarded ad early is allowed, it forfeits
  EXPECT_TRUE(sim->UserWatchToEnd());
  sim->Advance(0);
  EXPECT_EQ(heard.back(), "Rewarded reward");
  ASSERT_TRUE(sim->Screen().overlay);
  EXPECT_TRUE(sim->Screen().overlay->watchedToEnd);
  EXPECT_TRUE(sim->UserClose());
  sim->Advance(0);
  EXPECT_EQ(heard.back(), "Rewarded hidden");
  EXPECT_FALSE(sim->UserClose());
}

// The failed show uses up the loaded ad although it never reached the screen, so a caller has to
// load again before another attempt.
TEST_F(MediationSim, DisplayFailureUsesTheScriptedCodeAndConsumesTheAd) {
  Start(R"({"rewarded": {"shows": [{"displayError": "AdDisplayFailed"}]}})");
  Initialize();
  LoadAndWait(MediationAdKind::Rewarded);
  heard.clear();
  sim->ShowAd(MediationAdKind::Rewarded, kUnit, "", "");
  sim->Advance(0);
  EXPECT_THAT(heard, ElementsAre("Rewarded display failed AdDisplayFailed"));
  EXPECT_FALSE(sim->Screen().overlay);
  EXPECT_FALSE(sim->IsAdReady(MediationAdKind::Rewarded, kUnit));
}

// Both ads are loaded first, so the second show cannot fail for lack of an ad and the error must
// come from the occupied screen.
TEST_F(MediationSim, SecondShowWhileAnAdIsOnScreenFails) {
  Start(R"({"interstitial": {"show": "manual"}, "rewarded": {}})");
  Initialize();
  LoadAndWait(MediationAdKind::Interstitial);
  LoadAndWait(MediationAdKind::Rewarded);
  heard.clear();
  sim->ShowAd(MediationAdKind::Interstitial, kUnit, "", "");
  sim->ShowAd(MediationAdKind::Rewarded, kUnit, "", "");
  sim->Advance(0);
  EXPECT_THAT(heard, ::testing::Contains("Rewarded display failed FullscreenAdAlreadyShowing"));
  EXPECT_EQ(sim->Screen().overlay->kind, "Interstitial");
}

// Creating the banner also starts its load, so there is no LoadAd call. The strip needs both a
// show and a finished load: it appears at 20 ms and goes as soon as HideBanner is called, without
// an Advance.
TEST_F(MediationSim, BannerIsAStripWhileShownAndLoaded) {
  Start(R"({"banner": {"latencyMs": 20}})");
  Initialize();
  sim->CreateBanner("banner-unit", MediationAdViewPosition::TopCenter);
  sim->SetBannerBackgroundColor("banner-unit", engine::Color::black());
  sim->ShowBanner("banner-unit");
  EXPECT_THAT(sim->Screen().banners, IsEmpty());  // not loaded yet
  sim->Advance(20);
  auto banners = sim->Screen().banners;
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].kind, "Banner");
  EXPECT_EQ(banners[0].position, AdScreenPosition::TopCenter);
  EXPECT_EQ(banners[0].background, engine::Color::black());
  EXPECT_THAT(heard, ElementsAre("Banner loaded", "Banner paid 1000"));
  EXPECT_TRUE(sim->UserClickBanner(MediationAdKind::Banner));
  sim->HideBanner("banner-unit");
  EXPECT_THAT(sim->Screen().banners, IsEmpty());
  EXPECT_FALSE(sim->UserClickBanner(MediationAdKind::Banner));
  // The click was accepted while the banner was visible, so its queued event still arrives after
  // the hide.
  sim->Advance(0);
  EXPECT_EQ(heard.back(), "Banner clicked");
}

TEST_F(MediationSim, MRecSitsAtTheBottomAndBannerLoadFailureIsReported) {
  Start(R"({"banner": {"load": "noFill"}})");
  Initialize();
  sim->CreateBanner("banner-unit", MediationAdViewPosition::TopCenter);
  sim->CreateMRec("mrec-unit", MediationAdViewPosition::BottomCenter);
  sim->ShowBanner("banner-unit");
  sim->ShowMRec("mrec-unit");
  sim->Advance(0);
  auto banners = sim->Screen().banners;
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].kind, "MRec");
  EXPECT_EQ(banners[0].position, AdScreenPosition::BottomCenter);
  EXPECT_EQ(banners[0].heightDp, 250);
  EXPECT_THAT(heard, ::testing::Contains("Banner load failed NoFill"));
}

// The record keeps the key's length, 14, in place of its text, while SdkKey still returns the real
// value. Timeline mixes calls with events, which the order checks need; Calls leaves the events
// out.
TEST_F(MediationSim, RecordsCallsInOrderWithTheKeyRedacted) {
  Start("{}");
  sim->SetSdkKey("secret-key-123");
  sim->InitializeSdk();
  sim->Advance(0);
  sim->LoadAd(MediationAdKind::Interstitial, kUnit);
  sim->Advance(0);
  sim->ShowAd(MediationAdKind::Interstitial, kUnit, "", "");
  EXPECT_EQ(sim->SdkKey(), "secret-key-123");
  const auto timeline = sim->calls().Timeline();
  for (const auto& line : timeline) EXPECT_EQ(line.find("secret-key-123"), std::string::npos);
  EXPECT_THAT(sim->calls().Calls(),
              ::testing::IsSupersetOf({"SetSdkKey(<redacted 14 chars>)", "InitializeSdk()",
                                       "LoadAd(Interstitial, unit-1)",
                                       "ShowAd(Interstitial, unit-1, , )"}));
  // A missing entry gives the timeline's length. On the left of EXPECT_LT that fails the check;
  // the entries on the right were checked for presence above.
  auto indexOf = [&](const std::string& entry) {
    return std::find(timeline.begin(), timeline.end(), entry) - timeline.begin();
  };
  EXPECT_LT(indexOf("event OnAdLoaded(Interstitial, unit-1)"),
            indexOf("ShowAd(Interstitial, unit-1, , )"));
  EXPECT_LT(indexOf("event OnSdkInitialized(ok)"), indexOf("LoadAd(Interstitial, unit-1)"));
}

// The first load proves the handler works, so a count still at 1 after the second means the
// unsubscribe took effect.
TEST(MediationSdkSimulatorTest, UnsubscribedHandlersHearNothing) {
  MediationSdkSimulatorOptions options;
  options.delivery = SdkDelivery::Manual;
  MediationSdkSimulator local(std::move(options));
  int loads = 0;
  MediationAdEvents events;
  events.onAdLoaded = [&](const std::string&, const MediationAdInfo&) { ++loads; };
  const auto id = local.Subscribe(MediationAdKind::Interstitial, events);
  EXPECT_EQ(local.SubscriberCount(MediationAdKind::Interstitial), 1);
  EXPECT_EQ(local.SubscriberCount(MediationAdKind::Rewarded), 0);
  local.InitializeSdk();
  local.Advance(0);
  local.LoadAd(MediationAdKind::Interstitial, kUnit);
  local.Advance(0);
  local.Unsubscribe(id);
  local.LoadAd(MediationAdKind::Interstitial, kUnit);
  local.Advance(0);
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(local.SubscriberCount(MediationAdKind::Interstitial), 0);
}

// The texts fail for different reasons: an unknown error name, a number where a name is needed, a
// misspelled key, a range running down from 5 to 1, and a fill rate of 2, above a full rate of 1.
// Each must also leave a message.
TEST(MediationScriptParse, RejectsUnknownErrorNamesAndKeys) {
  for (const char* text :
       {R"({"interstitial": {"load": {"error": "Bogus"}}})",
        R"({"rewarded": {"shows": [{"displayError": {"code": 5}}]}})",
        R"({"interstitial": {"lod": "fill"}})", R"({"banner": {"latencyMs": [5, 1]}})",
        R"({"interstitial": {"load": {"fillRate": 2}}})"}) {
    MediationScript script;
    std::string error;
    EXPECT_FALSE(ParseMediationScript(nlohmann::json::parse(text), script, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

}  // namespace
}  // namespace platform::sdk
