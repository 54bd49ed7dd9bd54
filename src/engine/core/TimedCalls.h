#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// Calls scheduled on game time (Invoke). Run in due order, then scheduling order; a call is
// dropped when its owner has been destroyed. Nothing cancels a scheduled call.
class TimedCalls {
 public:
  void Schedule(const Object& owner, double due, std::function<void()> fn);
  // Runs every call due by `now` that was scheduled before this pass began.
  void RunDue(double now);
  std::size_t pending() const { return heap_.size(); }

 private:
  struct Call {
    double due;
    std::uint64_t seq;
    std::weak_ptr<ObjectToken> owner;
    std::function<void()> fn;
  };
  struct Later {
    bool operator()(const Call& a, const Call& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };
  std::priority_queue<Call, std::vector<Call>, Later> heap_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace engine
