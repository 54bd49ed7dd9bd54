#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace platform::sdk {

// How a simulator delivers its callbacks.
// Threaded: like a real SDK, on a worker thread of the simulator, after real-time latency.
// Manual: nothing happens until the owner calls Advance(); callbacks then run on the calling
// thread in simulated time, which makes unit tests exact and repeatable.
enum class SdkDelivery { Manual, Threaded };

// Runs a simulator's deferred work (SDK callbacks, ad countdowns) in due order. A task never runs
// inside the call that posted it. Tasks due at the same time run in posting order.
class SdkDispatcher {
 public:
  explicit SdkDispatcher(SdkDelivery delivery);
  ~SdkDispatcher();
  SdkDispatcher(const SdkDispatcher&) = delete;
  SdkDispatcher& operator=(const SdkDispatcher&) = delete;

  SdkDelivery delivery() const { return delivery_; }

  // Schedules task after delayMs of simulator time (negative counts as 0). Safe from any thread,
  // from inside a task too. Ignored after Shutdown().
  void Post(double delayMs, std::function<void()> task);

  // Simulator time in milliseconds: manual mode, what Advance() has moved it to; threaded mode,
  // real time since construction.
  double NowMs() const;

  // Manual mode: moves simulator time forward by ms, running each task that falls due on the
  // calling thread (time stands at the task's due time while it runs, and tasks posted meanwhile
  // run too if they fall due within the window). Ignored in threaded mode and when called from
  // inside a task.
  void Advance(double ms);
  // Manual mode: runs what is due now.
  void RunDue() { Advance(0); }

  // Threaded mode: blocks until nothing is queued or running; manual mode: runs everything
  // queued, advancing time as far as needed. False when the timeout passed first.
  bool WaitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  std::size_t PendingCount() const;
  // True on the thread that is running a task of this dispatcher right now.
  bool OnDeliveryThread() const;

  // Stops the worker (joins it) and drops what is still queued. Idempotent; the destructor calls
  // it. A task already running finishes first. A simulator must not be destroyed from inside one
  // of its own callbacks.
  void Shutdown();

 private:
  using Key = std::pair<double, std::uint64_t>;  // due time, posting order

  void WorkerLoop();
  double RealNowMs() const;

  const SdkDelivery delivery_;
  const std::chrono::steady_clock::time_point start_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::map<Key, std::function<void()>> queue_;
  std::uint64_t nextSeq_ = 0;
  double manualNowMs_ = 0.0;
  bool running_ = false;  // a task is executing
  bool stopped_ = false;
  std::thread::id deliveryThread_;
  std::thread worker_;
};

}  // namespace platform::sdk
