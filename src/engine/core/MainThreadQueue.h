#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Functions posted from any thread run on the main thread at the start of the next frame, in
// posting order. SDK callbacks that arrive on worker threads come through here.
class MainThreadQueue {
 public:
  void Post(std::function<void()> fn);
  // Runs everything posted before the call; posts made while running wait for the next drain.
  void Drain();
  bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace engine
