/*
 * Runs the simulators with their default delivery, where a worker thread makes the callbacks in
 * real time. The tests check that callbacks stay off the calling thread, that state can be read
 * and work requested while the worker is busy, and that destruction does not wait for distant
 * work. CallbackThreads is the meeting point: callbacks call Note, and the test thread blocks in
 * WaitFor before it reads what they left.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "SdkTestScripts.h"
#include "platform/sdk/AdNetworkSdkSimulator.h"
#include "platform/sdk/AttributionSdkSimulator.h"
#include "platform/sdk/ConsentSdkSimulator.h"
#include "platform/sdk/MediationSdkSimulator.h"

namespace platform::sdk {
namespace {

using namespace std::chrono_literals;

// Notes the threads callbacks arrive on and lets the test wait for a number of them.
class CallbackThreads {
 public:
  void Note() {
    std::lock_guard lock(mutex_);
    threads_.insert(std::this_thread::get_id());
    ++count_;
    changed_.notify_all();
  }
  // The count is a running total since construction, so a test waits for 1, then 2, then 3. It
  // returns at once if the total is already reached, and false after 10 s, so a lost callback
  // fails the test instead of hanging it.
  bool WaitFor(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
  }
  std::set<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  // Mutable so that the const threads() can lock it while it copies the set.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<std::thread::id> threads_;
  int count_ = 0;
};

// Initialisation and the load each note their thread, so a set of size one means that both came
// from the same worker.
TEST(SdkThreaded, MediationEventsArriveOnTheSimulatorsWorker) {
  MediationSdkSimulatorOptions options;
  options.script = sdk_test::Mediation(R"({"initLatencyMs": 5, "rewarded": {"latencyMs": 5}})");
  MediationSdkSimulator sim(std::move(options));
  CallbackThreads seen;
  sim.SubscribeSdkInitialized([&](const MediationSdkConfiguration&) { seen.Note(); });
  MediationAdEvents events;
  events.onAdLoaded = [&](const std::string&, const MediationAdInfo&) { seen.Note(); };
  sim.Subscribe(MediationAdKind::Rewarded, events);
  sim.InitializeSdk();
  ASSERT_TRUE(seen.WaitFor(1));
  sim.LoadAd(MediationAdKind::Rewarded, "unit");
  ASSERT_TRUE(seen.WaitFor(2));
  const auto threads = seen.threads();
  ASSERT_EQ(threads.size(), 1u);
  EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(SdkThreaded, AdNetworkCompletionsAndRewardArriveOffTheCallingThread) {
  AdNetworkSdkSimulatorOptions options;
  options.script = sdk_test::AdNetwork(R"({"rewarded": {"durationMs": 20}})");
  AdNetworkSdkSimulator sim(std::move(options));
  CallbackThreads seen;
  sim.Initialize([&](const InitializationStatus&) { seen.Note(); });
  ASSERT_TRUE(seen.WaitFor(1));
  std::mutex mutex;
  std::shared_ptr<RewardedAd> ad;
  // The ad is stored before Note is called, so it is in place once WaitFor(2) returns.
  sim.LoadRewardedAd("unit", AdRequest{}, [&](std::shared_ptr<RewardedAd> a, auto) {
    {
      std::lock_guard lock(mutex);
      ad = std::move(a);
    }
    seen.Note();
  });
  ASSERT_TRUE(seen.WaitFor(2));
  // This lock is held to the end of the test, including the wait for the reward. That works
  // because the reward callback does not take the mutex; if it did, the wait would run out after
  // 10 s.
  std::lock_guard lock(mutex);
  ASSERT_TRUE(ad);
  ad->Show([&](const AdNetworkReward&) { seen.Note(); });
  ASSERT_TRUE(seen.WaitFor(3));
  EXPECT_EQ(seen.threads().count(std::this_thread::get_id()), 0u);
}

// Update has to complete first, as it settles whether a form is required. In the Eea region one
// is, and its completion leaves the status at Obtained.
TEST(SdkThreaded, ConsentCompletionArrivesOffTheCallingThread) {
  ConsentSdkSimulatorOptions options;
  options.script = sdk_test::Consent(R"({"region": "Eea", "latencyMs": 3})");
  ConsentSdkSimulator sim(std::move(options));
  CallbackThreads seen;
  sim.Update({}, [&](std::optional<FormError>) { seen.Note(); });
  ASSERT_TRUE(seen.WaitFor(1));
  sim.LoadAndShowConsentFormIfRequired([&](std::optional<FormError>) { seen.Note(); });
  ASSERT_TRUE(seen.WaitFor(2));
  EXPECT_EQ(seen.threads().count(std::this_thread::get_id()), 0u);
  EXPECT_EQ(sim.GetConsentStatus(), ConsentStatus::Obtained);
}

TEST(SdkThreaded, ReadingStateWhileTheWorkerDeliversIsSafe) {
  MediationSdkSimulatorOptions options;
  options.script = sdk_test::Mediation(
      R"({"interstitial": {"load": {"fillRate": 0.5}, "durationMs": 1, "show": "watch"}})");
  MediationSdkSimulator sim(std::move(options));
  std::atomic<int> loaded{0};
  MediationAdEvents events;
  events.onAdLoaded = [&](const std::string&, const MediationAdInfo&) { ++loaded; };
  events.onAdLoadFailed = [&](const std::string& unit, const MediationErrorInfo&) {
    sim.LoadAd(MediationAdKind::Interstitial, unit);  // retry from the worker, as games do
  };
  sim.Subscribe(MediationAdKind::Interstitial, events);
  sim.InitializeSdk();
  // Initialisation has to finish first, because loads made before it fail.
  ASSERT_TRUE(sim.dispatcher().WaitIdle());
  for (int i = 0; i < 200; ++i) {
    sim.LoadAd(MediationAdKind::Interstitial, "unit");
    if (sim.IsAdReady(MediationAdKind::Interstitial, "unit"))
      sim.ShowAd(MediationAdKind::Interstitial, "unit", "", "");
    (void)sim.Screen();
    (void)sim.UserClose();
  }
  ASSERT_TRUE(sim.dispatcher().WaitIdle());
  EXPECT_GE(loaded.load(), 200);
}

// At the end of the block a manual ad is still on screen and a load is due in 600,000 ms.
// Finishing within 10 s shows that the destructor does not wait for either.
TEST(SdkThreaded, DestroyingASimulatorWithWorkPendingJoinsAndDeliversNothingAfter) {
  std::atomic<bool> destroyed{false};
  std::atomic<bool> lateCallback{false};
  const auto before = std::chrono::steady_clock::now();
  {
    MediationSdkSimulatorOptions options;
    options.script = sdk_test::Mediation(
        R"({"interstitial": {"durationMs": 600000, "show": "manual"}, "rewarded": {"latencyMs": 600000}})");
    MediationSdkSimulator sim(std::move(options));
    MediationAdEvents events;
    events.onAdLoaded = [&](const std::string&, const MediationAdInfo&) {
      // The flag is set only after the block ends, so a loaded event from then on would be caught
      // here.
      if (destroyed) lateCallback = true;
    };
    sim.Subscribe(MediationAdKind::Interstitial, events);
    sim.Subscribe(MediationAdKind::Rewarded, events);
    sim.InitializeSdk();
    ASSERT_TRUE(sim.dispatcher().WaitIdle());
    sim.LoadAd(MediationAdKind::Interstitial, "unit");
    ASSERT_TRUE(sim.dispatcher().WaitIdle());
    sim.ShowAd(MediationAdKind::Interstitial, "unit", "", "");
    sim.LoadAd(MediationAdKind::Rewarded, "unit");  // due in ten minutes
    EXPECT_GT(sim.dispatcher().PendingCount(), 0u);
  }
  destroyed = true;
  EXPECT_FALSE(lateCallback);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
}

// All 50 events are queued without waiting, so the count after WaitIdle shows that none was lost
// or sent twice.
TEST(SdkThreaded, AttributionSendsFromTheWorkerAndStopsCleanly) {
  AttributionSdkSimulatorOptions options;
  options.script = sdk_test::Attribution(R"({"latencyMs": 2})");
  AttributionSdkSimulator sim(std::move(options));
  auto tenjin = sim.GetInstance("key");
  for (int i = 0; i < 50; ++i) tenjin->SendEvent("e" + std::to_string(i));
  ASSERT_TRUE(sim.dispatcher().WaitIdle());
  EXPECT_EQ(sim.DeliveredLines().size(), 50u);
}

}  // namespace
}  // namespace platform::sdk
