/*
 * Drives coroutines from wait to wait. Start takes over a frame and runs it to its first wait;
 * after each run Resume either marks the slot dead, on an end or an error, or has Register note
 * when the wait began. ResumeDue wakes the ready ones and relies on frameCount having advanced
 * since they registered. Stopping only marks a slot dead: Compact destroys the frame later, when
 * no routine is executing, so a routine may stop itself.
 */
#include "engine/core/RoutineRunner.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

RoutineRunner::~RoutineRunner() {
  for (auto& s : slots_)
    if (s->handle) s->handle.destroy();
}

RoutineHandle RoutineRunner::Start(const Object& owner, Routine routine, const Time& time) {
  auto slot = std::make_unique<Slot>();
  slot->id = nextId_++;
  // The slot now owns the frame, so the Routine's destructor no longer destroys it.
  slot->handle = routine.release();
  slot->owner = owner.token();
  slot->ownerPtr = &owner;
  slot->registeredFrame = time.frameCount;
  slot->due = 0;
  if (!slot->handle) return {};
  RoutineHandle handle{slot->id};
  Slot& ref = *slot;
  slots_.push_back(std::move(slot));
  // The reference stays good even if the routine starts others and slots_ grows, because the
  // vector moves only the owning pointers.
  Resume(ref, time);
  return handle;
}

void RoutineRunner::Resume(Slot& slot, const Time& time) {
  ++running_;
  slot.handle.resume();
  --running_;
  // The final suspend keeps a finished frame in existence, so its promise can still be read here.
  auto& promise = slot.handle.promise();
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      log_.Error(std::string("Routine ended by an error: ") + e.what());
    } catch (...) {
      log_.Error("Routine ended by an unknown error");
    }
    promise.error = nullptr;
    slot.dead = true;
    return;
  }
  if (slot.handle.done()) {
    slot.dead = true;
    return;
  }
  Register(slot, time);
}

void RoutineRunner::Register(Slot& slot, const Time& time) {
  auto& p = slot.handle.promise();
  slot.registeredFrame = time.frameCount;
  // The wait counts from this resume: at time 10.0, a wait of 0.5 is due at 10.5.
  if (p.wait == Routine::Wait::Seconds) slot.due = time.time + p.seconds;
  if (p.wait == Routine::Wait::RealSeconds) slot.due = time.unscaledTime + p.seconds;
}

bool RoutineRunner::OwnerAlive(const Slot& slot) const {
  auto t = slot.owner.lock();
  return t && t->alive;
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [&](const auto& s) { return s->id == handle.id && !s->dead; });
}

std::size_t RoutineRunner::count() const {
  return static_cast<std::size_t>(
      std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s->dead; }));
}

void RoutineRunner::Stop(RoutineHandle handle) {
  for (auto& s : slots_)
    if (s->id == handle.id) s->dead = true;
}

void RoutineRunner::StopAllOf(const Object& owner) {
  for (auto& s : slots_)
    if (s->ownerPtr == &owner) s->dead = true;
}

void RoutineRunner::ResumeDue(const Time& time) {
  // Routines started during this pass land at or past n and are left for a later frame.
  const std::size_t n = slots_.size();
  // Pass 1: frame and condition waits, in start order.
  for (std::size_t i = 0; i < n; ++i) {
    Slot& s = *slots_[i];
    if (s.dead) continue;
    if (!OwnerAlive(s)) {
      s.dead = true;
      continue;
    }
    if (s.registeredFrame >= time.frameCount) continue;
    auto& p = s.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case Routine::Wait::None:
      case Routine::Wait::NextFrame:
        ready = true;
        break;
      case Routine::Wait::Until:
        ready = !p.predicate || p.predicate();
        break;
      case Routine::Wait::Routine:
        // An id that matches no live slot, zero included, counts as ended.
        ready = !IsRunning(RoutineHandle{p.awaited});
        break;
      default:
        break;
    }
    if (ready) Resume(s, time);
  }
  // Pass 2: elapsed time waits, earliest first.
  std::vector<Slot*> timed;
  for (std::size_t i = 0; i < n; ++i) {
    Slot& s = *slots_[i];
    // Routines that pass 1 has just resumed carry this frame's number, so they do not run twice.
    if (s.dead || s.registeredFrame >= time.frameCount) continue;
    auto w = s.handle.promise().wait;
    double now = w == Routine::Wait::RealSeconds ? time.unscaledTime : time.time;
    if ((w == Routine::Wait::Seconds || w == Routine::Wait::RealSeconds) && s.due <= now)
      timed.push_back(&s);
  }
  std::stable_sort(timed.begin(), timed.end(),
                   [](const Slot* a, const Slot* b) { return a->due < b->due; });
  // A routine resumed earlier in this list may stop a later one or destroy its owner, so both are
  // checked again.
  for (Slot* s : timed)
    if (!s->dead && OwnerAlive(*s)) Resume(*s, time);
  Compact();
}

void RoutineRunner::ReapDeadOwners() {
  for (auto& s : slots_)
    if (!OwnerAlive(*s)) s->dead = true;
  Compact();
}

void RoutineRunner::Compact() {
  if (running_ > 0) return;  // never destroy a frame that is executing
  for (auto& s : slots_)
    if (s->dead && s->handle) {
      s->handle.destroy();
      s->handle = {};
    }
  std::erase_if(slots_, [](const auto& s) { return !s->handle; });
}

}  // namespace engine
