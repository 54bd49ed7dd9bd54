#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace game {

// Keeps one handler subscribed to an Event; dropping it (or destroying its owner) unsubscribes.
// It may outlive the event: then it does nothing.
class Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      cancel_ = std::move(other.cancel_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }
  explicit operator bool() const { return static_cast<bool>(cancel_); }

 private:
  template <class... Args>
  friend class Event;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}

  std::function<void()> cancel_;
};

// Something that happened, announced by the code that owns it to whoever listens. Handlers run
// in subscription order, synchronously, on the main thread. A handler subscribed during an Emit
// is first called by the next one; one unsubscribed during an Emit is not called again.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() : slots_(std::make_shared<Slots>()) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    auto slot = std::make_shared<Slot>(Slot{std::move(handler), true});
    slots_->push_back(slot);
    std::weak_ptr<Slots> weakSlots = slots_;
    std::weak_ptr<Slot> weakSlot = slot;
    return Subscription([weakSlots, weakSlot] {
      auto cancelled = weakSlot.lock();
      if (!cancelled) return;
      cancelled->active = false;
      if (auto slots = weakSlots.lock()) std::erase(*slots, cancelled);
    });
  }

  // Calls every handler; returns how many there were, so an announcement nobody hears can be
  // logged where that matters.
  std::size_t Emit(Args... args) const {
    const Slots snapshot = *slots_;
    std::size_t called = 0;
    for (const auto& slot : snapshot) {
      if (!slot->active) continue;
      slot->handler(args...);
      ++called;
    }
    return called;
  }

  std::size_t subscriberCount() const { return slots_->size(); }

 private:
  struct Slot {
    Handler handler;
    bool active;
  };
  using Slots = std::vector<std::shared_ptr<Slot>>;
  std::shared_ptr<Slots> slots_;
};

}  // namespace game
