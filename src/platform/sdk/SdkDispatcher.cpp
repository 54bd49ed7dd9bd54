/*
 * Runs posted tasks from one map sorted by due time, then by posting number. In threaded mode
 * WorkerLoop sleeps until the first entry is due; in manual mode the caller of Advance drains the
 * map and moves the clock. Both take a task out under the mutex but run it unlocked, so a task can
 * call Post without deadlocking. Shutdown ends either mode by setting stopped_ and emptying the
 * queue.
 */
#include "platform/sdk/SdkDispatcher.h"

#include <algorithm>

namespace platform::sdk {

SdkDispatcher::SdkDispatcher(SdkDelivery delivery)
    : delivery_(delivery), start_(std::chrono::steady_clock::now()) {
  if (delivery_ == SdkDelivery::Threaded) worker_ = std::thread([this] { WorkerLoop(); });
}

SdkDispatcher::~SdkDispatcher() {
  Shutdown();
}

double SdkDispatcher::RealNowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
      .count();
}

double SdkDispatcher::NowMs() const {
  if (delivery_ == SdkDelivery::Threaded) return RealNowMs();
  std::lock_guard lock(mutex_);
  return manualNowMs_;
}

void SdkDispatcher::Post(double delayMs, std::function<void()> task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Reads the clock directly because NowMs() would lock mutex_ a second time in manual mode. The
    // sequence number keeps keys unique, so two tasks due at 10 both stay queued.
    double now = delivery_ == SdkDelivery::Threaded ? RealNowMs() : manualNowMs_;
    queue_.emplace(Key{now + std::max(0.0, delayMs), nextSeq_++}, std::move(task));
  }
  wake_.notify_all();
}

void SdkDispatcher::Advance(double ms) {
  if (delivery_ != SdkDelivery::Manual) return;
  std::unique_lock lock(mutex_);
  if (running_ || stopped_) return;
  // The target is fixed before any task runs. From time 0, Advance(20) runs a task due at 10 with
  // the clock at 10; if that posts another with delay 5, it runs at 15, and the clock ends at 20.
  const double target = manualNowMs_ + std::max(0.0, ms);
  while (!stopped_ && !queue_.empty() && queue_.begin()->first.first <= target) {
    auto node = queue_.extract(queue_.begin());
    manualNowMs_ = std::max(manualNowMs_, node.key().first);
    running_ = true;
    deliveryThread_ = std::this_thread::get_id();
    lock.unlock();
    node.mapped()();
    lock.lock();
    running_ = false;
    deliveryThread_ = {};
  }
  if (!stopped_) manualNowMs_ = std::max(manualNowMs_, target);
  idle_.notify_all();
}

bool SdkDispatcher::WaitIdle(std::chrono::milliseconds timeout) {
  if (delivery_ == SdkDelivery::Manual) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      double next;
      {
        std::lock_guard lock(mutex_);
        if (running_) return false;  // called from inside a task
        if (queue_.empty() || stopped_) return true;
        next = queue_.begin()->first.first - manualNowMs_;
      }
      // Checked between steps, so tasks that keep posting more can't loop forever, though a
      // running task isn't interrupted.
      if (std::chrono::steady_clock::now() > deadline) return false;
      Advance(std::max(0.0, next));
    }
  }
  std::unique_lock lock(mutex_);
  // Called from inside a task, this waits out the timeout, since running_ stays true until that
  // task returns.
  return idle_.wait_for(lock, timeout,
                        [this] { return stopped_ || (queue_.empty() && !running_); });
}

std::size_t SdkDispatcher::PendingCount() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool SdkDispatcher::OnDeliveryThread() const {
  std::lock_guard lock(mutex_);
  return running_ && deliveryThread_ == std::this_thread::get_id();
}

void SdkDispatcher::Shutdown() {
  std::map<Key, std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the worker can't miss the wake-up between testing stopped_ and going
    // to sleep.
    stopped_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  idle_.notify_all();
  // From one of our own tasks the loop simply ends when the task returns; the join then happens
  // in the destructor, which must not run on the worker itself.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void SdkDispatcher::WorkerLoop() {
  std::unique_lock lock(mutex_);
  while (!stopped_) {
    if (queue_.empty()) {
      idle_.notify_all();
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      continue;
    }
    const double due = queue_.begin()->first.first;
    const double now = RealNowMs();
    if (due > now) {
      // Any wake-up just re-reads the head: while waiting for a task due at 50, a Post due at 20
      // gets served first.
      wake_.wait_for(lock, std::chrono::duration<double, std::milli>(due - now));
      continue;
    }
    auto node = queue_.extract(queue_.begin());
    // Set before unlocking, so WaitIdle doesn't take an empty queue for idle while the last task
    // runs.
    running_ = true;
    deliveryThread_ = std::this_thread::get_id();
    lock.unlock();
    node.mapped()();
    node = {};  // release what the task captured before reporting idle
    lock.lock();
    running_ = false;
    deliveryThread_ = {};
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace platform::sdk
