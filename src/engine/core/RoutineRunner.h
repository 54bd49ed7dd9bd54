#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Log;
struct Time;

// Owns the running routines and resumes them in the frame order: next-frame and condition
// waiters in start order, then elapsed time waits in due order.
class RoutineRunner {
 public:
  explicit RoutineRunner(Log& log) : log_(log) {}
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  RoutineHandle Start(const Object& owner, Routine routine, const Time& time);
  void Stop(RoutineHandle handle);
  void StopAllOf(const Object& owner);
  void ResumeDue(const Time& time);
  // Ends routines whose owner is gone (called after destroys take effect).
  void ReapDeadOwners();
  bool IsRunning(RoutineHandle handle) const;
  std::size_t count() const;

 private:
  struct Slot {
    std::uint64_t id;
    Routine::Handle handle;
    std::weak_ptr<ObjectToken> owner;
    const Object* ownerPtr;
    long registeredFrame;
    double due;
    bool dead = false;
  };
  void Resume(Slot& slot, const Time& time);
  void Register(Slot& slot, const Time& time);
  bool OwnerAlive(const Slot& slot) const;
  void Compact();

  Log& log_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::uint64_t nextId_ = 1;
  int running_ = 0;
};

}  // namespace engine
