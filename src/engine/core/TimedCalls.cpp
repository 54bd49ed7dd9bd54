/*
 * Stores scheduled calls in reusable slots and orders them through a heap of small keys, earliest
 * due first. Push fills a slot and adds its key; RunDue takes keys off the top and empties their
 * slots.
 */
#include "engine/core/TimedCalls.h"

#include <algorithm>

#include "engine/core/Behaviour.h"

namespace engine {

void TimedCalls::Push(Call call) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
    slots_[slot] = std::move(call);
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(std::move(call));
  }
  const Call& c = slots_[slot];
  heap_.push_back(Key{c.due, c.seq, slot});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void TimedCalls::Schedule(const Object& owner, double due, std::function<void()> fn) {
  Push(Call{due, nextSeq_++, owner.token(), nullptr, nullptr, std::move(fn)});
}

void TimedCalls::Schedule(Behaviour& target, double due, const InvokeTable::Fn& method) {
  Push(Call{due, nextSeq_++, target.token(), &target, &method, {}});
}

void TimedCalls::RunDue(double now) {
  // A call scheduled by a running call gets a number at or past this limit, so one that keeps
  // rescheduling itself without delay cannot hold the loop forever.
  const std::uint64_t limit = nextSeq_;
  while (!heap_.empty()) {
    const Key top = heap_.front();
    if (top.due > now || top.seq >= limit) break;
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    heap_.pop_back();
    // The call is moved out and its slot freed before it runs, because it may schedule more and so
    // reuse the slot or reallocate slots_.
    Call call = std::move(slots_[top.slot]);
    slots_[top.slot].owner.reset();
    freeSlots_.push_back(top.slot);
    if (!call.owner->alive) continue;
    if (call.method)
      (*call.method)(*call.target);
    else
      call.fn();
  }
}

}  // namespace engine
