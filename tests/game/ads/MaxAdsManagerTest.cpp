/*
 * Checks the mediation back end by itself: start-up, load retries, shows, reward answers, banners
 * and threading. Make builds it beside a front door and a consent component that allows ads, so
 * the start-up flow initialises it within the first frames. From then on SDK events drive it: a
 * failed load schedules a retry, and a close or a display failure leads to a reload. The tests
 * read the results from the simulator's call record, the log and the callbacks. All but the
 * threading test use manual delivery, where events follow the frames.
 */
#include "game/ads/MaxAdsManager.h"
#include "platform/sdk/SdkIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "AdsFixture.h"

using game::GoogleMobileAdsConsentController;

namespace adstest {
namespace {

using platform::sdk::MediationAdKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These have to equal the unit ids MaxAdsManager starts with, because Make sets none and the tests
// compare complete call texts such as "LoadAd(Interstitial, <unit>)".
constexpr const char* kInterUnit = "ENTER_ANDROID_INTERSTITIAL_AD_UNIT_ID_HERE";
constexpr const char* kRewardedUnit = "ENTER_ANDROID_REWARD_AD_UNIT_ID_HERE";
constexpr const char* kRewardedInterUnit = "ENTER_ANDROID_REWARD_INTER_AD_UNIT_ID_HERE";

// The mediation back end on its own object beside a front door; the direct network is left out
// so every request reaches this back end.
class MaxTest : public AdsTest {
 protected:
  // Takes the mediation part of the script as JSON text. Awake is deferred until the return, so
  // what configure changes, such as a cleared unit id, is in place before start-up reads it. As a
  // side effect it sets front.
  MaxAdsManager* Make(const std::string& mediationScript,
                      const std::function<void(MaxAdsManager&)>& configure = {}) {
    UseSdks(R"({"consent": {"initialStatus": "NotRequired"}, "mediation": )" + mediationScript +
            "}");
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("Ads");
    front = object->AddComponent<AdsMediationManager>();
    object->AddComponent<GoogleMobileAdsConsentController>();
    auto* max = object->AddComponent<MaxAdsManager>();
    // No spacing, so a front-door interstitial is not held back by the quiet time.
    front->interstitialAdDelay = 0;
    if (configure) configure(*max);
    return max;
  }
  // Null until Make has run. The threading test builds its own object and leaves this unset.
  AdsMediationManager* front = nullptr;
};

TEST_F(MaxTest, InitialisesWithTheKeySettingAndSetsUpEveryKindOnce) {
  MaxAdsManager* max = Make("{}");
  // Building the object is not enough: the SDK's initialisation report needs frames to arrive.
  EXPECT_FALSE(max->isInitialized);
  Frames(2);
  EXPECT_TRUE(max->isInitialized);
  EXPECT_EQ(LogCount("MAX SDK Initialized"), 1);
  EXPECT_EQ(mediation().SdkKey(), platform::sdk::test_ids::kMediationSdkKey);
  EXPECT_EQ(mediation().SubscriberCount(MediationAdKind::Interstitial), 1);
  EXPECT_EQ(mediation().SubscriberCount(MediationAdKind::Rewarded), 1);
  EXPECT_EQ(mediation().SubscriberCount(MediationAdKind::RewardedInterstitial), 1);
  // A superset match, because the record also holds other calls, such as the initialisation
  // itself.
  EXPECT_THAT(mediation().calls().Calls(),
              ::testing::IsSupersetOf(
                  {std::string("LoadAd(Interstitial, ") + kInterUnit + ")",
                   std::string("LoadAd(Rewarded, ") + kRewardedUnit + ")",
                   std::string("LoadAd(RewardedInterstitial, ") + kRewardedInterUnit + ")"}));
  // The key must reach the SDK but stay out of the log.
  EXPECT_FALSE(engine_.log().ContainsSubstring(platform::sdk::test_ids::kMediationSdkKey));

  max->InitializeAds();  // after initialisation: nothing at all
  Frames(2);
  EXPECT_EQ(mediation().calls().CountCalls("InitializeSdk"), 1);
}

TEST_F(MaxTest, TheSdkKeyComesFromItsSetting) {
  // Stored before Make, as the key is taken from the setting during initialisation.
  engine_.settings().SetString(MaxAdsManager::kSdkKeySetting, "real-key-from-settings");
  Make("{}");
  Frames(1);
  EXPECT_EQ(mediation().SdkKey(), "real-key-from-settings");
  EXPECT_FALSE(engine_.log().ContainsSubstring("real-key-from-settings"));
}

TEST_F(MaxTest, InitialisingTwiceBeforeTheReportSetsUpOnce) {
  // Half a second of latency keeps both initialisation calls, the start-up flow's and the test's,
  // ahead of the SDK's report.
  MaxAdsManager* max = Make(R"({"initLatencyMs": 500})");
  max->InitializeAds();
  Seconds(1);
  // Both calls do reach the SDK; what must not double is the subscription to its report, since
  // each subscriber would set up the ad kinds again.
  EXPECT_EQ(mediation().calls().CountCalls("InitializeSdk"), 2);
  EXPECT_EQ(mediation().SdkInitializedSubscriberCount(), 1);
  EXPECT_EQ(LogCount("MAX SDK Initialized"), 1);
  EXPECT_EQ(mediation().SubscriberCount(MediationAdKind::Interstitial), 1);
  // One load for each of the three kinds; a doubled set-up would give six.
  EXPECT_EQ(mediation().calls().CountCalls("LoadAd"), 3);
}

struct BackOffCase {
  const char* name;
  const char* kind;  // script key
  MediationAdKind adKind;
  const char* unit;
  // Expected seconds between one load call and the next.
  std::vector<double> delays;
};

class MaxBackOff : public MaxTest, public ::testing::WithParamInterface<BackOffCase> {};

TEST_P(MaxBackOff, FailedLoadsWaitLongerUpToTheCap) {
  Make(std::string(R"({")") + GetParam().kind + R"(": {"load": {"error": "NoNetwork"}}})");
  // Must cover the whole list: 2 + 4 + ... + 64 = 126 s, plus twice 128 makes 382 s. Longer delays
  // in the table would need a longer run.
  Seconds(400);
  const std::string call = std::string("LoadAd(") + platform::sdk::ToString(GetParam().adKind) +
                           ", " + GetParam().unit + ")";
  // ExpectGaps compares just the listed gaps, so further retries within the 400 s do no harm.
  ExpectGaps(Gaps(CallTimes(mediation(), call)), GetParam().delays);
}

// Each wait doubles the one before until the cap. Interstitial and rewarded reach 128 s on the
// seventh wait and stay there; the rewarded interstitial stops at 64 s, reached on the sixth.
INSTANTIATE_TEST_SUITE_P(Kinds, MaxBackOff,
                         ::testing::Values(BackOffCase{"Interstitial",
                                                       "interstitial",
                                                       MediationAdKind::Interstitial,
                                                       kInterUnit,
                                                       {2, 4, 8, 16, 32, 64, 128, 128}},
                                           BackOffCase{"Rewarded",
                                                       "rewarded",
                                                       MediationAdKind::Rewarded,
                                                       kRewardedUnit,
                                                       {2, 4, 8, 16, 32, 64, 128, 128}},
                                           BackOffCase{"RewardedInterstitial",
                                                       "rewardedInterstitial",
                                                       MediationAdKind::RewardedInterstitial,
                                                       kRewardedInterUnit,
                                                       {2, 4, 8, 16, 32, 64, 64, 64}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaxTest, ASuccessfulLoadResetsTheBackOff) {
  // Fail, fail, fill; the shown ad closes; then failures start again from 2 s.
  MaxAdsManager* max = Make(R"({"interstitial": {"loads": ["noFill", "noFill", "fill"],
                                                "load": "noFill", "durationMs": 1000}})");
  ASSERT_TRUE(RunUntil([&] { return max->IsInterstitialLoaded(); }));
  Frames(1);  // the SDK reports ready before the loaded handler has had its frame
  EXPECT_TRUE(Logged("Interstitial loaded"));
  EXPECT_TRUE(Logged("Interstitial failed to load with error code: NoFill"));
  front->ShowInterstitial();
  ASSERT_TRUE(RunUntil([&] { return Logged("Interstitial dismissed"); }));
  // After the close the reload fails at once and retries follow after 2, 4 and 8 s, 14 s in all,
  // so 20 s is enough.
  Seconds(20);
  const auto gaps =
      Gaps(CallTimes(mediation(), std::string("LoadAd(Interstitial, ") + kInterUnit + ")"));
  // Six loads give five gaps: two failures, the fill, the reload after the close and two retries.
  ASSERT_GE(gaps.size(), 5u);
  EXPECT_NEAR(gaps[0], 2, 0.1);
  EXPECT_NEAR(gaps[1], 4, 0.1);
  // gaps[2]: from the fill to the reload after the close; then the counter starts over.
  EXPECT_NEAR(gaps[3], 2, 0.1);
  // Without the reset the last two waits would have gone on growing from 8 s instead of repeating
  // 2 and 4.
  EXPECT_NEAR(gaps[4], 4, 0.1);
}

struct RewardTiming {
  const char* name;
  // JSON value for the script's "show" key, either a quoted word or an object.
  const char* show;
  std::vector<std::string> success;
  std::vector<std::string> failure;
};

class MaxRewardCheck : public MaxTest, public ::testing::WithParamInterface<RewardTiming> {};

// The back end holds its answer for 0.1 s after the close, because the SDK may report the reward
// after the ad has closed. A reward inside that window still counts as success; otherwise the
// caller gets the failure text.
TEST_P(MaxRewardCheck, TheAnswerComesATenthOfASecondAfterTheClose) {
  MaxAdsManager* max =
      Make(std::string(R"({"rewarded": {"durationMs": 1000, "show": )") + GetParam().show + "}}");
  ASSERT_TRUE(RunUntil([&] { return max->CanShowRewardedVideo(); }));
  const std::string rewardedLoad = std::string("LoadAd(Rewarded, ") + kRewardedUnit + ")";
  const std::size_t loadsBefore = CallTimes(mediation(), rewardedLoad).size();
  RewardAnswers answers;
  // Stays negative if no callback comes, which makes the time check below fail.
  double answeredAt = -1;
  max->ShowRewardedAd(
      [&](const std::string& t) {
        answers.success.push_back(t);
        answeredAt = engine_.time().time;
      },
      [&](const std::string& t) {
        answers.failure.push_back(t);
        answeredAt = engine_.time().time;
      });
  ASSERT_TRUE(RunUntil([&] { return Logged("Rewarded ad dismissed"); }));
  double dismissedAt = 0;
  for (const auto& e : engine_.log().Captured())
    if (e.text == "Rewarded ad dismissed") dismissedAt = e.time;
  // Checked in the frame that logged the close, before the answer is due, so the reload does not
  // wait for the reward check.
  EXPECT_EQ(CallTimes(mediation(), rewardedLoad).size(), loadsBefore + 1);  // reloaded on close
  // Also outlasts the reward that comes 400 ms late, so a second answer after the failure would
  // show up in the lists.
  Seconds(1);
  EXPECT_EQ(answers.success, GetParam().success);
  EXPECT_EQ(answers.failure, GetParam().failure);
  // Both times fall on frame boundaries, so two frames, about 0.033 s, are allowed around the 0.1
  // s.
  EXPECT_NEAR(answeredAt - dismissedAt, 0.1, 2 * kFrame);
  EXPECT_TRUE(RunUntil([&] { return max->CanShowRewardedVideo(); }));
}

// Against the 100 ms window, a reward 40 ms after the close succeeds and one after 400 ms fails.
// ClosedEarly leaves the 1000 ms ad at 300 ms and never earns a reward.
INSTANTIATE_TEST_SUITE_P(
    Paths, MaxRewardCheck,
    ::testing::Values(RewardTiming{"RewardBeforeClose", R"("watch")", {"Reward Received!"}, {}},
                      RewardTiming{"RewardJustAfterClose",
                                   R"({"rewardAfterClose": true, "rewardDelayMs": 40})",
                                   {"Reward Received!"},
                                   {}},
                      RewardTiming{"RewardTooLate",
                                   R"({"rewardAfterClose": true, "rewardDelayMs": 400})",
                                   {},
                                   {"Rewarded Video Closed Early!"}},
                      RewardTiming{"ClosedEarly",
                                   R"({"user": "closeEarly", "closeAfterMs": 300})",
                                   {},
                                   {"Rewarded Video Closed Early!"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MaxTest, RewardedInterstitialAnswersWithItsOwnTexts) {
  MaxAdsManager* max = Make(R"({"rewardedInterstitial": {"durationMs": 500,
                                 "shows": ["watch", {"user": "closeEarly", "closeAfterMs": 100}]}})");
  RewardAnswers answers;
  // The first round plays the ad to its end, the second closes it after 100 ms of its 500.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(RunUntil([&] {
      return max->isInitialized &&
             mediation().IsAdReady(MediationAdKind::RewardedInterstitial, kRewardedInterUnit);
    }));
    max->ShowRewardedInterstitialAd(answers.Success(), answers.Failure());
    // The total must be exactly one more after each round, so a show that answered twice would
    // break the count.
    ASSERT_TRUE(
        RunUntil([&] { return answers.success.size() + answers.failure.size() == size_t(i + 1); }));
  }
  EXPECT_THAT(answers.success, ElementsAre("Reward Receive SuccessFully!"));
  EXPECT_THAT(answers.failure, ElementsAre("AD Closed Early!"));
}

TEST_F(MaxTest, ShowWithNothingReadyAnswersAtOnce) {
  MaxAdsManager* max =
      Make(R"({"rewarded": {"load": "noFill"}, "rewardedInterstitial": {"load": "noFill"}})");
  Frames(2);
  RewardAnswers answers;
  max->ShowRewardedAd(answers.Success(), answers.Failure());
  max->ShowRewardedInterstitialAd(answers.Success(), answers.Failure());
  // No frame runs between the calls and this check, so both answers must have come from inside the
  // calls. The failure texts are compared letter for letter.
  EXPECT_THAT(answers.failure, ElementsAre("Rewarded Ad Not Loaded!", "Rewarded AD Not Readdy!"));
  EXPECT_EQ(mediation().calls().CountCalls("ShowAd"), 0);
}

// Both kinds answer the caller and reload after a display failure, but in opposite order: the
// rewarded ad answers first, the rewarded interstitial reloads first. Callers that ask for a new
// ad inside the callback can notice the difference.
TEST_F(MaxTest, DisplayFailureOrderDiffersBetweenTheRewardedKinds) {
  MaxAdsManager* max = Make(R"({"rewarded": {"show": {"displayError": "AdDisplayFailed"}},
                                "rewardedInterstitial": {"show": {"displayError": "NoNetwork"}}})");
  ASSERT_TRUE(RunUntil([&] {
    return max->CanShowRewardedVideo() &&
           mediation().IsAdReady(MediationAdKind::RewardedInterstitial, kRewardedInterUnit);
  }));
  auto loads = [&](MediationAdKind kind, const char* unit) {
    return static_cast<int>(
        CallTimes(mediation(),
                  std::string("LoadAd(") + platform::sdk::ToString(kind) + ", " + unit + ")")
            .size());
  };
  // Counts taken before the shows, so the numbers recorded later are reloads and not the initial
  // loads.
  const int rewardedBefore = loads(MediationAdKind::Rewarded, kRewardedUnit);
  const int interBefore = loads(MediationAdKind::RewardedInterstitial, kRewardedInterUnit);
  std::vector<std::string> seen;
  // The count is read inside the callback, which captures the state at the moment of the answer: 0
  // means the reload has yet to happen, 1 that it has been requested already.
  max->ShowRewardedAd({}, [&](const std::string& text) {
    seen.push_back(
        text + " reloads=" +
        std::to_string(loads(MediationAdKind::Rewarded, kRewardedUnit) - rewardedBefore));
  });
  Frames(3);
  max->ShowRewardedInterstitialAd({}, [&](const std::string& text) {
    seen.push_back(text + " reloads=" +
                   std::to_string(loads(MediationAdKind::RewardedInterstitial, kRewardedInterUnit) -
                                  interBefore));
  });
  Frames(3);
  EXPECT_THAT(seen, ElementsAre("Failed To display Rewarded Ad! reloads=0",
                                "Failed To Display AD! reloads=1"));
  EXPECT_TRUE(Logged("Rewarded ad failed to display with error code: AdDisplayFailed"));
  EXPECT_TRUE(Logged("Rewarded interstitial ad failed to display with error code: NoNetwork"));
}

TEST_F(MaxTest, EmptyUnitIdsKeepTheirKindsOutOfTheCycle) {
  // The ids are cleared before awake; an empty id means neither a subscription nor a load for that
  // kind.
  Make("{}", [](MaxAdsManager& max) {
    max.androidRewardedAdUnitId.clear();
    max.androidInterstitialAdUnitId.clear();
  });
  Seconds(2);
  EXPECT_EQ(mediation().SubscriberCount(MediationAdKind::Rewarded), 0);
  EXPECT_EQ(mediation().SubscriberCount(MediationAdKind::Interstitial), 0);
  EXPECT_EQ(mediation().calls().CountCalls("LoadAd"), 1);  // the rewarded interstitial only
}

TEST_F(MaxTest, AdsRemovedBeforeInitialisationMeanNoInterstitialThatRun) {
  // Stored before Make, so the back end finds it when it sets up the ad kinds. Initialisation
  // still completes and rewarded ads still load; only the interstitial is left out.
  engine_.settings().SetInt("RemoveAds", 1);
  MaxAdsManager* max = Make("{}");
  Seconds(2);
  EXPECT_TRUE(max->isInitialized);
  EXPECT_EQ(mediation().SubscriberCount(MediationAdKind::Interstitial), 0);
  EXPECT_EQ(CallTimes(mediation(), std::string("LoadAd(Interstitial, ") + kInterUnit + ")").size(),
            0u);
  EXPECT_EQ(CallTimes(mediation(), std::string("LoadAd(Rewarded, ") + kRewardedUnit + ")").size(),
            1u);
}

TEST_F(MaxTest, InterstitialClosesAndDisplayFailuresReload) {
  MaxAdsManager* max = Make(R"({"interstitial": {"durationMs": 300,
                                                "shows": ["watch", {"displayError": "AdDisplayFailed"}]}})");
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(RunUntil([&] { return max->IsInterstitialLoaded(); }));
    max->ShowInterstitial();
    // Longer than the 300 ms ad, so the close and the reload it causes are done before the next
    // round.
    Seconds(1);
  }
  EXPECT_TRUE(Logged("Interstitial dismissed"));
  EXPECT_TRUE(Logged("Interstitial failed to display with error code: AdDisplayFailed"));
  EXPECT_TRUE(Logged("Interstitial revenue paid"));
  // The initial load, one after the close and one after the display failure.
  EXPECT_EQ(CallTimes(mediation(), std::string("LoadAd(Interstitial, ") + kInterUnit + ")").size(),
            3u);
}

TEST_F(MaxTest, BannerToggleAndHideFollowTheShowingFlag) {
  MaxAdsManager* max = Make("{}");
  Frames(2);
  max->HideBanner();  // never shown: no SDK call
  EXPECT_EQ(mediation().calls().CountCalls("HideBanner"), 0);
  // Creates the banner and shows it as well, so no DisplayBanner call is needed before the screen
  // is checked.
  max->InitializeBannerAds();
  Frames(2);
  ASSERT_EQ(mediation().Screen().banners.size(), 1u);
  EXPECT_EQ(mediation().Screen().banners[0].background, engine::Color(0, 0, 0, 1));
  EXPECT_EQ(mediation().Screen().banners[0].position, platform::sdk::AdScreenPosition::TopCenter);
  // Takes the banner off the screen but leaves the showing flag set, which decides what the next
  // DisplayBanner does.
  max->HideBanner();
  EXPECT_THAT(mediation().Screen().banners, IsEmpty());
  max->DisplayBanner();  // the flag still says showing: this hides again
  EXPECT_EQ(mediation().calls().CountCalls("HideBanner"), 2);
  // The previous call cleared the flag, so this one shows the banner again.
  max->DisplayBanner();
  EXPECT_EQ(mediation().Screen().banners.size(), 1u);
}

TEST_F(MaxTest, LoadCallbacksFromTheWorkerAreHandledOnTheMainThread) {
  // Parses the settings itself because UseSdks would force manual delivery, and then no worker
  // thread would be involved.
  auto settings = platform::sdk::SdkSimulatorSettings::Parse(
      R"({"consent": {"initialStatus": "NotRequired"}, "mediation": {"interstitial": {"latencyMs": 5}}})",
      engine_.log());
  ASSERT_TRUE(settings);
  settings->delivery = platform::sdk::SdkDelivery::Threaded;
  sdks().UseSimulators(*settings);
  const auto mainThread = std::this_thread::get_id();
  // Guards handlerThreads and deliveredOn, which may be written from the worker while the main
  // thread is stepping.
  std::mutex mutex;
  std::vector<std::thread::id> handlerThreads;
  // Notes which thread logs each of the two handler messages, and so where the back end's handlers
  // run.
  const int sink = engine_.log().AddSink([&](const engine::LogEntry& entry) {
    if (entry.text != "Interstitial loaded" && entry.text != "MAX SDK Initialized") return;
    std::lock_guard lock(mutex);
    handlerThreads.push_back(std::this_thread::get_id());
  });
  std::thread::id deliveredOn;
  // A second subscriber that bypasses the back end and notes the thread on which the SDK itself
  // delivers.
  platform::sdk::MediationAdEvents probe;
  probe.onAdLoaded = [&](const std::string&, const platform::sdk::MediationAdInfo&) {
    std::lock_guard lock(mutex);
    deliveredOn = std::this_thread::get_id();
  };
  mediation().Subscribe(MediationAdKind::Interstitial, probe);

  MaxAdsManager* max = nullptr;
  {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject("Ads");
    object->AddComponent<AdsMediationManager>();
    object->AddComponent<GoogleMobileAdsConsentController>();
    max = object->AddComponent<MaxAdsManager>();
  }

  ASSERT_TRUE(RunUntil([&] {
    // Let the worker deliver before each frame, so handlers can only run if marshalled.
    mediation().dispatcher().WaitIdle();
    return max->IsInterstitialLoaded();
  }));
  Frames(1);  // the loaded handler's turn
  // The sink writes to locals of this test, so it has to go before they do.
  engine_.log().RemoveSink(sink);
  std::lock_guard lock(mutex);
  // A default id means the probe was never called; without this check the next comparison would
  // pass for that reason alone.
  EXPECT_NE(deliveredOn, std::thread::id{});
  EXPECT_NE(deliveredOn, mainThread);  // the SDK called from its worker
  // One initialisation and one load, each handled once.
  ASSERT_EQ(handlerThreads.size(), 2u);
  for (const auto& id : handlerThreads) EXPECT_EQ(id, mainThread);
}

}  // namespace
}  // namespace adstest
