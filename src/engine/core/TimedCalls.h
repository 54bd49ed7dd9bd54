#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/InvokeTable.h"
#include "engine/core/Object.h"

namespace engine {

// Calls scheduled on game time (Invoke). Run in due order, then scheduling order; a call is
// dropped when its owner has been destroyed. Nothing cancels a scheduled call.
class TimedCalls {
 public:
  void Schedule(const Object& owner, double due, std::function<void()> fn);
  // A registered operation of a behaviour: no closure is allocated, the table entry is static.
  void Schedule(Behaviour& target, double due, const InvokeTable::Fn& method);
  // Runs every call due by `now` that was scheduled before this pass began.
  void RunDue(double now);
  std::size_t pending() const { return heap_.size(); }

 private:
  struct Call {
    double due;
    std::uint64_t seq;
    std::shared_ptr<ObjectToken> owner;
    Behaviour* target;
    const InvokeTable::Fn* method;
    std::function<void()> fn;
  };
  // The heap orders small keys; the calls themselves stay put in slots until they run.
  struct Key {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
  };
  struct Later {
    bool operator()(const Key& a, const Key& b) const {
      return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }
  };
  void Push(Call call);

  std::vector<Key> heap_;
  std::vector<Call> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace engine
