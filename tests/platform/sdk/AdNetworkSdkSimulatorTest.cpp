/*
 * Drives the ad network simulator through scripted loads, shows and banners, and checks which
 * callbacks arrive and in what order. Start builds a simulator from a JSON script, Initialize has
 * to finish before loads can succeed, and the load helpers return an ad whose handlers write into
 * a shared list of strings. Delivery is manual: load, show and banner callbacks wait until Advance
 * moves the simulated clock, so a test can look at the state before and after each step.
 */
#include "platform/sdk/AdNetworkSdkSimulator.h"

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

class AdNetworkSim : public ::testing::Test {
 protected:
  // Replaces any earlier simulator, so call it before Initialize and before the load helpers,
  // which all use sim.
  void Start(const char* script) {
    AdNetworkSdkSimulatorOptions options;
    options.delivery = SdkDelivery::Manual;
    options.script = sdk_test::AdNetwork(script);
    sim = std::make_unique<AdNetworkSdkSimulator>(std::move(options));
  }

  // Advance(0) is enough only while the script sets no start-up delay. A script with initLatencyMs
  // has to advance by that time itself.
  void Initialize() {
    sim->Initialize([](const InitializationStatus&) {});
    sim->Advance(0);
  }

  // Every handler copies kind, because the parameter is gone by the time events fire. They also
  // hold this, so the events must fire while the fixture is alive. Each line starts with kind, and
  // a paid event adds currency and amount, as in "Interstitial paid USD 2500".
  FullScreenContentEvents Listener(const std::string& kind) {
    FullScreenContentEvents e;
    e.onAdFullScreenContentOpened = [this, kind] { heard.push_back(kind + " opened"); };
    e.onAdFullScreenContentClosed = [this, kind] { heard.push_back(kind + " closed"); };
    e.onAdFullScreenContentFailed = [this, kind](const AdError& error) {
      heard.push_back(kind + " failed " + std::to_string(error.code) + " " + error.message);
    };
    e.onAdImpressionRecorded = [this, kind] { heard.push_back(kind + " impression"); };
    e.onAdClicked = [this, kind] { heard.push_back(kind + " clicked"); };
    e.onAdPaid = [this, kind](const AdValue& value) {
      heard.push_back(kind + " paid " + value.currencyCode + " " + std::to_string(value.value));
    };
    return e;
  }

  // The completion writes to a local variable, so it has to run before this method returns:
  // scripts used here must finish the load within the 1000 ms advanced below. The result is null
  // if the load failed.
  std::shared_ptr<InterstitialAd> LoadInterstitial() {
    std::shared_ptr<InterstitialAd> loaded;
    sim->LoadInterstitialAd("inter", AdRequest{},
                            [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) {
                              loaded = std::move(ad);
                            });
    sim->Advance(1000);
    // Handlers can only be attached once the ad exists, so the call record shows SetEventHandlers
    // after the load.
    if (loaded) loaded->SetEventHandlers(Listener("Interstitial"));
    return loaded;
  }

  // Works like LoadInterstitial, with the same limit of 1000 ms on the scripted load.
  std::shared_ptr<RewardedAd> LoadRewarded() {
    std::shared_ptr<RewardedAd> loaded;
    sim->LoadRewardedAd(
        "rewarded", AdRequest{},
        [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError>) { loaded = std::move(ad); });
    sim->Advance(1000);
    if (loaded) loaded->SetEventHandlers(Listener("Rewarded"));
    return loaded;
  }

  std::unique_ptr<AdNetworkSdkSimulator> sim;
  // Events of all ads in a test, in order of arrival. Sharing one list lets a test check the order
  // across several shows.
  std::vector<std::string> heard;
};

TEST_F(AdNetworkSim, InitialisationCompletesAfterItsLatency) {
  Start(R"({"initLatencyMs": 250})");
  bool done = false;
  sim->Initialize([&](const InitializationStatus& status) { done = status.complete; });
  // Stopping one millisecond short of the 250 shows that completion comes exactly at the latency
  // and not at some earlier step.
  sim->Advance(249);
  EXPECT_FALSE(done);
  EXPECT_FALSE(sim->IsInitialized());
  sim->Advance(1);
  EXPECT_TRUE(done);
  EXPECT_TRUE(sim->IsInitialized());
}

// Queued actions run together in RunUpdateActions, which returns how many it ran and leaves the
// queue empty: 2 the first time, 0 the second.
TEST_F(AdNetworkSim, UpdateActionsWaitForTheFrameUpdateOrGoToTheGivenExecutor) {
  Start("{}");
  int ran = 0;
  sim->ExecuteInUpdate([&] { ++ran; });
  sim->ExecuteInUpdate([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(sim->RunUpdateActions(), 2);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(sim->RunUpdateActions(), 0);

  std::vector<std::function<void()>> queue;
  AdNetworkSdkSimulatorOptions options;
  options.delivery = SdkDelivery::Manual;
  // With an executor set, the simulator hands the action over and does not run it. The counter
  // stays at 2 until the test calls the queued function itself.
  options.updateExecutor = [&](std::function<void()> action) { queue.push_back(action); };
  AdNetworkSdkSimulator forwarding(std::move(options));
  forwarding.ExecuteInUpdate([&] { ++ran; });
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(ran, 2);
  queue[0]();
  EXPECT_EQ(ran, 3);
}

// load is a fragment of JSON that the test pastes into a script. A case with gotAd false and no
// errorCode expects a completion that carries neither an ad nor an error.
struct LoadCase {
  const char* name;
  const char* load;
  bool gotAd;
  std::optional<int> errorCode;
  std::string message;
};

// The parameter interface is added on its own because AdNetworkSim is already a Test;
// TestWithParam would bring in a second Test base.
class AdNetworkLoadPaths : public AdNetworkSim, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(AdNetworkLoadPaths, CompletionGetsTheAdOrTheErrorOrNeither) {
  // For the NoFill case this gives {"interstitial": {"load": "noFill"}}.
  const std::string script = std::string(R"({"interstitial": {"load": )") + GetParam().load + "}}";
  Start(script.c_str());
  Initialize();
  bool called = false;
  std::shared_ptr<InterstitialAd> ad;
  std::optional<AdError> error;
  sim->LoadInterstitialAd("inter", AdRequest{},
                          [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError> e) {
                            called = true;
                            ad = std::move(a);
                            error = std::move(e);
                          });
  // The completion must not run inside the load call, even with no latency. The flag also tells a
  // completion with two empty arguments from one that never came.
  EXPECT_FALSE(called);
  sim->Advance(0);
  ASSERT_TRUE(called);
  EXPECT_EQ(ad != nullptr, GetParam().gotAd);
  EXPECT_EQ(error.has_value(), GetParam().errorCode.has_value());
  if (error) {
    EXPECT_EQ(error->code, *GetParam().errorCode);
    EXPECT_EQ(error->message, GetParam().message);
  }
  if (ad) {
    EXPECT_TRUE(ad->CanShowAd());
  }
}

// The raw strings keep their inner quotes because the fragment must be valid JSON. Named errors
// bring their own code and text, such as 2 and "Network error.", while an error object passes its
// code and message through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Paths, AdNetworkLoadPaths,
    ::testing::Values(
        LoadCase{"Fill", R"("fill")", true, std::nullopt, ""},
        LoadCase{"NoFill", R"("noFill")", false, 3, "No fill."},
        LoadCase{"NamedError", R"({"error": "NetworkError"})", false, 2, "Network error."},
        LoadCase{"CodeAndMessage", R"({"error": {"code": 17, "message": "Quota exceeded"}})", false,
                 17, "Quota exceeded"},
        LoadCase{"Neither", R"("empty")", false, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdNetworkSim, LoadsFailBeforeInitialisationAndForAnEmptyUnitId) {
  Start("{}");
  std::vector<int> codes;
  // Stores -1 when no error arrives, so a missing error shows up in the list instead of shortening
  // it.
  auto note = [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError> e) {
    EXPECT_EQ(ad, nullptr);
    codes.push_back(e ? e->code : -1);
  };
  // This load is delivered before Initialize runs and must give code 0. The second one comes after
  // it, so its code 1 can only be due to the unit id.
  sim->LoadRewardedAd("rewarded", AdRequest{}, note);
  sim->Advance(0);
  Initialize();
  sim->LoadRewardedAd("", AdRequest{}, note);
  sim->Advance(0);
  EXPECT_THAT(codes, ElementsAre(0, 1));
}

TEST_F(AdNetworkSim, InterstitialShowsOnceAndReportsItsFullScreenEvents) {
  Start(R"({"interstitial": {"durationMs": 2000, "paidMicros": 2500}})");
  Initialize();
  auto ad = LoadInterstitial();
  ASSERT_TRUE(ad);
  ad->Show();
  // An ad is used up by Show itself, before any event has been delivered.
  EXPECT_FALSE(ad->CanShowAd());
  sim->Advance(0);
  EXPECT_THAT(heard, ElementsAre("Interstitial opened", "Interstitial impression",
                                 "Interstitial paid USD 2500"));
  ASSERT_TRUE(sim->Screen().overlay);
  EXPECT_FALSE(sim->Screen().overlay->canClose);
  // The overlay stays until the scripted 2000 ms have passed, then the closed event arrives and
  // the screen is free again.
  sim->Advance(2000);
  EXPECT_EQ(heard.back(), "Interstitial closed");
  EXPECT_FALSE(sim->Screen().overlay);

  // A second Show does not throw or stay silent; it reports through the failure handler, and only
  // after the next Advance.
  ad->Show();
  sim->Advance(0);
  EXPECT_EQ(heard.back(), "Interstitial failed 0 The ad has already been shown.");
}

TEST_F(AdNetworkSim, RewardHandlerRunsOnlyWhenTheVideoIsWatchedToTheEnd) {
  // The shows are used up one per Show call, so the three rounds below get "watch", "closeEarly"
  // and the display error in that order.
  Start(R"({"rewarded": {"durationMs": 1000,
                         "shows": ["watch", {"user": "closeEarly", "closeAfterMs": 300},
                                   {"displayError": {"code": 9, "message": "Renderer gone"}}]}})");
  Initialize();
  for (int i = 0; i < 3; ++i) {
    // An ad can be shown once, so each round loads a new one.
    auto ad = LoadRewarded();
    ASSERT_TRUE(ad);
    ad->Show([this](const AdNetworkReward& reward) { heard.push_back("reward " + reward.type); });
    sim->Advance(5000);
  }
  // The first round earns its reward before the closed event. The second closes at 300 of 1000 ms
  // and still counts as an impression with payment, but gives no reward. The third never opens, so
  // it reports just the failure.
  EXPECT_THAT(heard, ElementsAre("Rewarded opened", "Rewarded impression", "Rewarded paid USD 1000",
                                 "reward coins", "Rewarded closed",  //
                                 "Rewarded opened", "Rewarded impression", "Rewarded paid USD 1000",
                                 "Rewarded closed",  //
                                 "Rewarded failed 9 Renderer gone"));
}

TEST_F(AdNetworkSim, DestroyedAdsDeliverNothingMore) {
  Start(R"({"interstitial": {"show": "manual"}})");
  Initialize();
  auto ad = LoadInterstitial();
  ad->Show();
  // Destroy comes before the first Advance, so the events that Show would have delivered must be
  // dropped and no overlay may appear, however far the clock moves.
  ad->Destroy();
  sim->Advance(10'000);
  EXPECT_THAT(heard, IsEmpty());
  EXPECT_FALSE(sim->Screen().overlay);
  EXPECT_FALSE(ad->CanShowAd());
}

TEST_F(AdNetworkSim, BannerIsATopStripOnceLoadedAndGoneWhenDestroyed) {
  Start(R"({"banner": {"latencyMs": 40}})");
  Initialize();
  std::vector<std::string> banner;
  auto view = sim->CreateBannerView("banner", AdSize::Banner(), AdPosition::Top);
  BannerViewEvents events;
  events.onBannerAdLoaded = [&] { banner.push_back("loaded"); };
  events.onAdImpressionRecorded = [&] { banner.push_back("impression"); };
  events.onAdPaid = [&](const AdValue&) { banner.push_back("paid"); };
  events.onAdClicked = [&] { banner.push_back("clicked"); };
  events.onAdFullScreenContentOpened = [&] { banner.push_back("opened"); };
  events.onAdFullScreenContentClosed = [&] { banner.push_back("closed"); };
  view->SetEventHandlers(events);
  view->LoadAd(AdRequest{});
  // The view exists and is loading, but it takes no room on the screen until the 40 ms have
  // passed.
  EXPECT_THAT(sim->Screen().banners, IsEmpty());
  sim->Advance(40);
  auto banners = sim->Screen().banners;
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].position, AdScreenPosition::TopCenter);
  EXPECT_EQ(banners[0].widthDp, 320);
  EXPECT_EQ(banners[0].heightDp, 50);
  // Returns true only if there is a banner to click, as the last check of this test shows. One
  // click leads to clicked, opened and closed, all delivered by the next Advance.
  EXPECT_TRUE(sim->UserClickBanner());
  sim->Advance(0);
  EXPECT_THAT(banner, ElementsAre("loaded", "impression", "paid", "clicked", "opened", "closed"));

  view->Destroy();
  EXPECT_THAT(sim->Screen().banners, IsEmpty());
  EXPECT_EQ(sim->LiveBannerCount(), 0);
  EXPECT_FALSE(sim->UserClickBanner());
}

TEST_F(AdNetworkSim, BannerLoadFailureIsReportedWithItsError) {
  Start(R"({"banner": {"load": {"error": "NoFill"}}})");
  Initialize();
  auto view = sim->CreateBannerView("banner", AdSize::Banner(), AdPosition::Top);
  std::string failure;
  BannerViewEvents events;
  events.onBannerAdLoadFailed = [&](const AdError& error) { failure = error.message; };
  view->SetEventHandlers(events);
  view->LoadAd(AdRequest{});
  sim->Advance(0);
  EXPECT_EQ(failure, "No fill.");
  EXPECT_THAT(sim->Screen().banners, IsEmpty());
  // A failed load leaves nothing on the screen, but the view still counts as live because it has
  // not been destroyed.
  EXPECT_EQ(sim->LiveBannerCount(), 1);
}

TEST_F(AdNetworkSim, RecordsObjectCallsByAdUnit) {
  Start("{}");
  Initialize();
  auto ad = LoadInterstitial();
  ASSERT_TRUE(ad->CanShowAd());
  ad->Show();
  ad->Destroy();
  // Calls are recorded when they are made, so Show and Destroy appear without an Advance.
  // CanShowAd is recorded too, which means that an extra check in a test changes this list.
  EXPECT_THAT(
      sim->calls().Calls(),
      ElementsAre("Initialize()", "LoadInterstitialAd(inter)",
                  "InterstitialAd.SetEventHandlers(inter)", "InterstitialAd.CanShowAd(inter)",
                  "InterstitialAd.Show(inter)", "InterstitialAd.Destroy(inter)"));
}

// The ad and the view are held outside the block that owns the simulator, so both are used after
// its destructor has run. From then on the ad reports that it cannot be shown, and the other calls
// must return without touching the simulator.
TEST(AdNetworkSdkSimulatorTest, AdObjectsOutliveTheSimulatorSafely) {
  std::shared_ptr<InterstitialAd> ad;
  std::shared_ptr<BannerView> view;
  {
    AdNetworkSdkSimulatorOptions options;
    options.delivery = SdkDelivery::Manual;
    AdNetworkSdkSimulator sim(std::move(options));
    sim.Initialize({});
    sim.Advance(0);
    sim.LoadInterstitialAd(
        "inter", AdRequest{},
        [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = std::move(a); });
    sim.Advance(0);
    view = sim.CreateBannerView("banner", AdSize::Banner(), AdPosition::Top);
  }
  ASSERT_TRUE(ad);
  EXPECT_FALSE(ad->CanShowAd());
  ad->Show();
  ad->Destroy();
  view->LoadAd(AdRequest{});
  view->Destroy();
}

}  // namespace
}  // namespace platform::sdk
