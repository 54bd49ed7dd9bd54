/*
 * Checks that a seed fixes everything random in the mediation and ad network simulators. Each run
 * function plays a script of random latencies and fill rates on a manual clock and returns text
 * lines stamped with simulated time, so two runs can be compared as plain lists. Real time plays
 * no part, which is what makes exact equality a fair demand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdkTestScripts.h"
#include "platform/sdk/AdNetworkSdkSimulator.h"
#include "platform/sdk/MediationSdkSimulator.h"

namespace platform::sdk {
namespace {

constexpr const char* kRandomScript = R"({
  "initLatencyMs": [5, 50],
  "interstitial": {"latencyMs": [10, 500], "load": {"fillRate": 0.5}},
  "rewarded": {"latencyMs": [10, 500], "load": {"fillRate": 0.3}, "durationMs": 100}
})";

// What one scripted run does, with the simulated time of every call and event.
std::vector<std::string> MediationRun(std::uint64_t seed) {
  MediationSdkSimulatorOptions options;
  options.delivery = SdkDelivery::Manual;
  options.seed = seed;
  options.script = sdk_test::Mediation(kRandomScript);
  MediationSdkSimulator sim(std::move(options));
  MediationAdEvents events;
  sim.Subscribe(MediationAdKind::Interstitial, events);
  sim.InitializeSdk();
  sim.Advance(100);
  // Steps of 37 ms are shorter than most latencies in the 10 to 500 range, so several loads are in
  // flight together and their completion order depends on the seed too.
  for (int i = 0; i < 30; ++i) {
    sim.LoadAd(i % 2 ? MediationAdKind::Rewarded : MediationAdKind::Interstitial, "unit");
    sim.Advance(37);
    if (sim.IsAdReady(MediationAdKind::Rewarded, "unit"))
      sim.ShowAd(MediationAdKind::Rewarded, "unit", "", "");
  }
  // The last loads may be due up to 500 ms later; waiting runs the clock on until they are
  // recorded.
  sim.dispatcher().WaitIdle();
  std::vector<std::string> run;
  for (const auto& entry : sim.calls().Entries())
    run.push_back(std::to_string(entry.timeMs) + " " + entry.Describe());
  return run;
}

std::vector<std::string> AdNetworkRun(std::uint64_t seed) {
  AdNetworkSdkSimulatorOptions options;
  options.delivery = SdkDelivery::Manual;
  options.seed = seed;
  options.script = sdk_test::AdNetwork(kRandomScript);
  AdNetworkSdkSimulator sim(std::move(options));
  sim.Initialize({});
  sim.Advance(100);
  std::vector<std::string> outcomes;
  for (int i = 0; i < 30; ++i) {
    sim.LoadInterstitialAd(
        "unit", AdRequest{}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError>) {
          outcomes.push_back(std::to_string(sim.dispatcher().NowMs()) + (ad ? " ad" : " error"));
        });
    sim.Advance(41);
  }
  sim.dispatcher().WaitIdle();
  return outcomes;
}

TEST(SdkDeterminism, SameSeedReplaysTheSameRunAndAnotherSeedDoesNot) {
  const auto a = MediationRun(7);
  EXPECT_EQ(a, MediationRun(7));
  EXPECT_NE(a, MediationRun(8));

  const auto b = AdNetworkRun(7);
  EXPECT_EQ(b, AdNetworkRun(7));
  EXPECT_NE(b, AdNetworkRun(8));
}

// At a fill rate of 0.5, 30 loads should give about 15 ads, and 6 to 24 are accepted. The seed is
// fixed, so the result does not vary between runs.
TEST(SdkDeterminism, RandomFillRateIsHonouredRoughly) {
  const auto outcomes = AdNetworkRun(123);
  ASSERT_EQ(outcomes.size(), 30u);
  int ads = 0;
  for (const auto& o : outcomes) ads += o.ends_with(" ad") ? 1 : 0;
  EXPECT_GT(ads, 5);
  EXPECT_LT(ads, 25);
}

}  // namespace
}  // namespace platform::sdk
