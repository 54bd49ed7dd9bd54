#pragma once

// Libraries that predate C++20 coroutines in the standard namespace (the libc++ that ships with
// some Emscripten releases) offer them only as the experimental header; the routines use
// whichever the compiler has through these two names.
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::co
#else
#include <experimental/coroutine>
namespace engine::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::co
#endif
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

// Waits a routine can co_await.
struct NextFrame {};
struct WaitSeconds {
  double seconds = 0;  // game time (scaled)
};
struct WaitRealSeconds {
  double seconds = 0;  // unscaled time; keeps running while the game is paused
};
struct WaitUntil {
  std::function<bool()> predicate;
};
// Handle of a started routine; co_await it to wait until that routine ends.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// A routine: a coroutine started on a behaviour with StartCoroutine. It runs at once up to its
// first wait and is then resumed by the frame loop.
class Routine {
 public:
  enum class Wait { None, NextFrame, Seconds, RealSeconds, Until, Routine };

  struct promise_type {
    Wait wait = Wait::None;
    double seconds = 0;
    std::function<bool()> predicate;
    std::uint64_t awaited = 0;
    std::exception_ptr error;

    Routine get_return_object() {
      return Routine(co::coroutine_handle<promise_type>::from_promise(*this));
    }
    co::suspend_always initial_suspend() noexcept { return {}; }
    co::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    co::suspend_always await_transform(NextFrame) {
      wait = Wait::NextFrame;
      return {};
    }
    co::suspend_always await_transform(WaitSeconds w) {
      wait = Wait::Seconds;
      seconds = w.seconds;
      return {};
    }
    co::suspend_always await_transform(WaitRealSeconds w) {
      wait = Wait::RealSeconds;
      seconds = w.seconds;
      return {};
    }
    co::suspend_always await_transform(WaitUntil w) {
      wait = Wait::Until;
      predicate = std::move(w.predicate);
      return {};
    }
    co::suspend_always await_transform(RoutineHandle h) {
      wait = Wait::Routine;
      awaited = h.id;
      return {};
    }
  };

  using Handle = co::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

}  // namespace engine
