#include "engine/core/TimedCalls.h"

namespace engine {

void TimedCalls::Schedule(const Object& owner, double due, std::function<void()> fn) {
  heap_.push(Call{due, nextSeq_++, owner.token(), std::move(fn)});
}

void TimedCalls::RunDue(double now) {
  const std::uint64_t limit = nextSeq_;
  while (!heap_.empty()) {
    const Call& top = heap_.top();
    if (top.due > now || top.seq >= limit) break;
    Call call = top;
    heap_.pop();
    auto owner = call.owner.lock();
    if (owner && owner->alive) call.fn();
  }
}

}  // namespace engine
