/*
 * Checks the queue that decides when simulator callbacks run, in both of its delivery modes. In
 * manual mode tasks run inside Advance or WaitIdle on a simulated clock, so order and times can be
 * compared exactly. In threaded mode a worker runs them in real time, so those tests synchronise
 * through locks and atomics and look at thread identity and shutdown.
 */
#include "platform/sdk/SdkDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::sdk {
namespace {

using namespace std::chrono_literals;

// While a task runs, the clock shows its own due time and not the end of the window: Advance(20)
// runs a and b at 10, then leaves the clock at 20. The task due at 30 waits for the next step of
// 10.
TEST(SdkDispatcherManual, RunsTasksInDueOrderThenPostingOrderOnlyWhenAdvanced) {
  SdkDispatcher dispatcher(SdkDelivery::Manual);
  std::vector<std::string> ran;
  dispatcher.Post(30, [&] { ran.push_back("c@" + std::to_string(int(dispatcher.NowMs()))); });
  dispatcher.Post(10, [&] { ran.push_back("a@" + std::to_string(int(dispatcher.NowMs()))); });
  dispatcher.Post(10, [&] { ran.push_back("b@" + std::to_string(int(dispatcher.NowMs()))); });
  EXPECT_TRUE(ran.empty());

  dispatcher.Advance(20);
  EXPECT_EQ(ran, (std::vector<std::string>{"a@10", "b@10"}));
  EXPECT_DOUBLE_EQ(dispatcher.NowMs(), 20);

  dispatcher.Advance(10);
  EXPECT_EQ(ran.back(), "c@30");
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
}

// The inner task is posted first but runs after outer has finished. It is due at 0 + 5, inside the
// window of 10, so the same Advance picks it up.
TEST(SdkDispatcherManual, TaskPostedFromATaskRunsInTheSameWindowButNeverInsideThePost) {
  SdkDispatcher dispatcher(SdkDelivery::Manual);
  std::vector<std::string> ran;
  dispatcher.Post(0, [&] {
    dispatcher.Post(5, [&] { ran.push_back("inner"); });
    ran.push_back("outer");
  });
  dispatcher.Post(100, [&] { ran.push_back("late"); });
  dispatcher.Advance(10);
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

// The second task exists only once the first runs at 500, so it is due at 1000, where the clock
// ends.
TEST(SdkDispatcherManual, WaitIdleAdvancesThroughEverythingQueued) {
  SdkDispatcher dispatcher(SdkDelivery::Manual);
  int runs = 0;
  dispatcher.Post(500, [&] {
    ++runs;
    dispatcher.Post(500, [&] { ++runs; });
  });
  EXPECT_TRUE(dispatcher.WaitIdle());
  EXPECT_EQ(runs, 2);
  EXPECT_DOUBLE_EQ(dispatcher.NowMs(), 1000);
}

TEST(SdkDispatcherThreaded, RunsTasksOnItsWorkerThread) {
  SdkDispatcher dispatcher(SdkDelivery::Threaded);
  std::mutex mutex;
  std::thread::id ranOn;
  bool onDeliveryThread = false;
  dispatcher.Post(0, [&] {
    std::lock_guard lock(mutex);
    ranOn = std::this_thread::get_id();
    onDeliveryThread = dispatcher.OnDeliveryThread();
  });
  ASSERT_TRUE(dispatcher.WaitIdle());
  std::lock_guard lock(mutex);
  EXPECT_NE(ranOn, std::thread::id{});
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(onDeliveryThread);
  EXPECT_FALSE(dispatcher.OnDeliveryThread());
}

// The test spins until the first task has started, so the destructor meets it in mid-run. The
// flags live outside the block and outlast the worker, and the 10 s bound shows that the task due
// in 60 s was dropped, not waited for.
TEST(SdkDispatcherThreaded, ShutdownFinishesTheRunningTaskAndDropsTheRest) {
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> lateRan{false};
  const auto before = std::chrono::steady_clock::now();
  {
    SdkDispatcher dispatcher(SdkDelivery::Threaded);
    dispatcher.Post(0, [&] {
      started = true;
      std::this_thread::sleep_for(50ms);
      finished = true;
    });
    dispatcher.Post(60'000, [&] { lateRan = true; });
    while (!started) std::this_thread::yield();
  }  // destructor joins the worker
  EXPECT_TRUE(finished);
  EXPECT_FALSE(lateRan);
  EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
}

TEST(SdkDispatcherThreaded, PostAfterShutdownIsIgnored) {
  SdkDispatcher dispatcher(SdkDelivery::Threaded);
  dispatcher.Shutdown();
  std::atomic<bool> ran{false};
  dispatcher.Post(0, [&] { ran = true; });
  EXPECT_EQ(dispatcher.PendingCount(), 0u);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform::sdk
