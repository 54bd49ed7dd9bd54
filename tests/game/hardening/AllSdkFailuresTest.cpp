// Every SDK failure at once, with the SDKs calling back from their own worker threads as on a
// phone: the consent update fails, every ad kind of both back ends fails to load, the first
// shows fail to display and a rewarded video is closed early, attribution sends fail. The ads
// classes stay usable throughout, handle every callback on the main thread, back off as they
// promise, and recover once loads succeed. Run under ThreadSanitizer by tools/test-tsan.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "game/ads/AdsFixture.h"
#include "game/attribution/TenjinManager.h"

using game::TenjinManager;

namespace adstest {
namespace {

constexpr const char* kEverythingFails = R"({
  "delivery": "threaded",
  "seed": 11,
  "consent": {"region": "NotEea", "latencyMs": 1,
              "updates": [{"error": {"code": 2, "message": "offline"}}], "update": "ok"},
  "mediation": {"initLatencyMs": 1,
    "interstitial": {"latencyMs": 1,
                     "loads": [{"error": "NoNetwork"}, {"error": "NoFill"}, {"error": "NetworkTimeout"}],
                     "load": "fill", "shows": ["displayError"], "show": "watch", "durationMs": 300},
    "rewarded": {"latencyMs": 1, "loads": [{"error": "NoFill"}, {"error": "NoNetwork"}], "load": "fill",
                 "shows": ["displayError"], "show": {"user": "closeEarly", "closeAfterMs": 100},
                 "durationMs": 300},
    "rewardedInterstitial": {"latencyMs": 1, "load": {"error": "NoFill"}},
    "banner": {"latencyMs": 1, "load": {"error": "NoNetwork"}}},
  "adNetwork": {"initLatencyMs": 1,
    "banner": {"latencyMs": 1, "load": {"error": {"code": 2, "message": "no network"}}},
    "interstitial": {"latencyMs": 1, "load": {"error": "NoFill"}},
    "rewarded": {"latencyMs": 1, "load": {"error": "NetworkError"}}},
  "attribution": {"latencyMs": 1, "sends": ["networkError", "rejected"], "send": "networkError"}
})";

// The simulators' own narration comes from their workers; every other line is the game's.
bool IsSimulatorLine(const std::string& text) {
  return text.starts_with("Mediation SDK simulator") ||
         text.starts_with("Ad network SDK simulator") ||
         text.starts_with("Consent SDK simulator") || text.starts_with("Attribution SDK simulator");
}

class AllSdkFailures : public AdsTest {
 protected:
  void SetUp() override {
    auto settings = platform::sdk::SdkSimulatorSettings::Parse(kEverythingFails, engine_.log());
    ASSERT_TRUE(settings);
    ASSERT_EQ(settings->delivery, platform::sdk::SdkDelivery::Threaded);
    ASSERT_FALSE(engine_.log().ContainsSubstring("SDK simulator settings"));
    sdks().UseSimulators(*settings);
    mainThread_ = std::this_thread::get_id();
    sink_ = engine_.log().AddSink([this](const engine::LogEntry& entry) {
      if (IsSimulatorLine(entry.text)) return;
      std::lock_guard lock(mutex_);
      if (std::this_thread::get_id() != mainThread_)
        offThread_.push_back(entry.text);
      else
        lines_.push_back({engine_.time().time, entry.text});
    });
  }
  void TearDown() override { engine_.log().RemoveSink(sink_); }

  // One frame, after letting every worker deliver what is due, so the run does not depend on
  // the machine's speed.
  void Frame() {
    mediation().dispatcher().WaitIdle();
    adNetwork().dispatcher().WaitIdle();
    consent().dispatcher().WaitIdle();
    sdks().attributionSimulator()->dispatcher().WaitIdle();
    engine_.Step(kFrame);
  }
  void For(double seconds) {
    const double end = engine_.time().time + seconds;
    while (engine_.time().time < end) Frame();
  }
  bool Until(const std::function<bool()>& done, double maxSeconds) {
    const double end = engine_.time().time + maxSeconds;
    while (!done()) {
      if (engine_.time().time > end) return false;
      Frame();
    }
    return true;
  }
  // Game times of the lines that start with `text`.
  std::vector<double> TimesOf(const std::string& text) {
    std::lock_guard lock(mutex_);
    std::vector<double> times;
    for (const auto& [time, line] : lines_)
      if (line.starts_with(text)) times.push_back(time);
    return times;
  }

  std::thread::id mainThread_;
  int sink_ = 0;
  std::mutex mutex_;
  std::vector<std::string> offThread_;
  std::vector<std::pair<double, std::string>> lines_;
};

TEST_F(AllSdkFailures, TheAdsStayUsableOnTheMainThreadBackOffAndRecover) {
  AdsObject ads = MakeAds();
  TenjinManager* tenjin = engine_.CreateGameObject("Tenjin")->AddComponent<TenjinManager>();
  tenjin->tenjinAndroidKey = "android-api-key";
  RewardAnswers answers;

  // The consent update fails: no ads this run, and asking for them is harmless.
  ASSERT_TRUE(Until([&] { return Logged("Failed to gather consent with error: offline"); }, 5));
  For(1);
  EXPECT_FALSE(ads.admob->isInitialized);
  EXPECT_FALSE(ads.max->isInitialized);
  EXPECT_FALSE(ads.front->CanShowInterstitial());
  ads.front->ShowInterstitial();
  ads.front->ShowRewardedVideo(answers.Success(), answers.Failure());
  engine_.Pause(true);
  engine_.Pause(false);  // attribution connects again; its sends fail
  For(1);
  EXPECT_TRUE(answers.success.empty() && answers.failure.empty());

  // The ads scene is loaded again: its copy goes, the consent check runs once more and passes.
  MakeAds();
  ASSERT_TRUE(Until([&] { return ads.admob->isInitialized && ads.max->isInitialized; }, 5));
  EXPECT_EQ(LogCount("Initializing Ads!!!!!"), 1);
  EXPECT_EQ(engine_.FindObjectsOfType<AdsMediation::AdsMediationManager>().size(), 1u);

  // Every load fails at first. The mediation interstitial comes after its back-off of 2, 4 and
  // 8 seconds; banners are not retried.
  ASSERT_TRUE(Until([&] { return ads.max->IsInterstitialLoaded(); }, 30));
  For(0.5);
  const auto maxFailures = TimesOf("Interstitial failed to load with error code: ");
  const auto maxLoaded = TimesOf("Interstitial loaded");
  ASSERT_EQ(maxFailures.size(), 3u);
  ASSERT_EQ(maxLoaded.size(), 1u);
  ExpectGaps(Gaps({maxFailures[0], maxFailures[1], maxFailures[2], maxLoaded[0]}), {2, 4, 8});
  EXPECT_EQ(LogCount("Banner Failed to loaad with error no network"), 1);

  // A display failure reloads; the next attempt, a spacing later, is watched to the end.
  ASSERT_TRUE(Until([&] { return ads.front->CanShowInterstitial(); }, 15));
  ads.front->ShowInterstitial();
  ASSERT_TRUE(Until(
      [&] { return !TimesOf("Interstitial failed to display with error code: ").empty(); }, 5));
  ASSERT_TRUE(Until([&] { return ads.front->CanShowInterstitial(); }, 15));
  ads.front->ShowInterstitial();
  ASSERT_TRUE(Until([&] { return Logged("Interstitial dismissed"); }, 5));

  // Rewarded: the first show fails to display, the second is closed early. Each answer reaches
  // the caller once.
  ASSERT_TRUE(Until([&] { return ads.max->CanShowRewardedVideo(); }, 30));
  ads.front->ShowRewardedVideo(answers.Success(), answers.Failure());
  ASSERT_TRUE(Until([&] { return answers.failure.size() == 1; }, 5));
  EXPECT_EQ(answers.failure[0], "Failed To display Rewarded Ad!");
  ASSERT_TRUE(Until([&] { return ads.max->CanShowRewardedVideo(); }, 10));
  ads.front->ShowRewardedVideo(answers.Success(), answers.Failure());
  ASSERT_TRUE(Until([&] { return answers.failure.size() == 2; }, 5));
  EXPECT_EQ(answers.failure[1], "Rewarded Video Closed Early!");
  EXPECT_TRUE(answers.success.empty());

  // The direct network never fills: its waits double without a reset, and the front door kept
  // serving from the mediation SDK meanwhile.
  ASSERT_TRUE(Until([&] { return TimesOf("Requesting Admob Interstitial ad.").size() >= 6; }, 80));
  ExpectGaps(Gaps(TimesOf("Requesting Admob Interstitial ad.")), {2, 4, 8, 16, 32});
  EXPECT_FALSE(ads.admob->IsInterstitialLoaded());
  EXPECT_FALSE(ads.admob->CanShowRewaredVideo());
  EXPECT_EQ(adNetwork().calls().CountCalls("InterstitialAd.Show"), 0);

  std::lock_guard lock(mutex_);
  EXPECT_TRUE(offThread_.empty()) << "handled off the main thread: " << offThread_.front();
}

}  // namespace
}  // namespace adstest
