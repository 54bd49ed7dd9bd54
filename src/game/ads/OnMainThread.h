#pragma once

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace AdsMediation {

// Wraps an SDK callback so that, whatever thread the SDK calls it on, `fn(owner, args...)` runs
// on the engine's main thread at the start of the next frame, and only while `owner` lives. The
// arguments are copied, since the SDK's may not outlive its call.
template <class Owner, class Fn>
auto OnMainThread(Owner& owner, Fn fn) {
  engine::Ref<Owner> ref(&owner);
  engine::MainThreadQueue* queue = &owner.engine().mainThread();
  return [ref, queue, fn](auto&&... args) {
    queue->Post([ref, fn, ... copies = std::forward<decltype(args)>(args)]() mutable {
      if (Owner* alive = ref.get()) fn(*alive, copies...);
    });
  };
}

}  // namespace AdsMediation
