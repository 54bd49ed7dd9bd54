/*
 * Passes a behaviour's requests on to its engine, which keeps the schedules, routines and frame
 * passes, so the component must sit on a game object first. Invoke looks the operation up at once
 * and queues its function, not its name.
 */
#include "engine/core/Behaviour.h"

#include <typeinfo>

#include "engine/core/Engine.h"

namespace engine {

void Behaviour::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  engine().EnabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject().activeInHierarchy();
}

const InvokeTable& Behaviour::invokeTable() const {
  static const InvokeTable empty;
  return empty;
}

void Behaviour::Invoke(std::string_view name, double seconds) {
  const InvokeTable::Fn* fn = invokeTable().Find(name);
  if (!fn) {
    engine().log().Error("Invoke: " + gameObject().name() + " has no operation named " +
                         std::string(name));
    return;
  }
  // Written so that NaN becomes 0 as well as negative delays.
  if (!(seconds >= 0)) seconds = 0;
  engine().timedCalls().Schedule(*this, engine().time().time + seconds, *fn);
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
  return engine().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopCoroutine(RoutineHandle handle) {
  engine().routines().Stop(handle);
}

void Behaviour::StopAllCoroutines() {
  engine().routines().StopAllOf(*this);
}

// An override that calls this base version would also end its own per-frame calls, since the
// engine cannot tell the two cases apart.
void Behaviour::Update() {
  engine().SkipFramePass(*this, Engine::FramePass::Update);
}

void Behaviour::FixedUpdate() {
  engine().SkipFramePass(*this, Engine::FramePass::FixedUpdate);
}

void Behaviour::LateUpdate() {
  engine().SkipFramePass(*this, Engine::FramePass::LateUpdate);
}

}  // namespace engine
