/*
 * Plays the states of an AnimatorController on this object. The playing position is a state name
 * and a time in seconds; triggers_ holds requests until a transition uses them. Setting a
 * controller, enabling or calling Play only changes that position through Enter, and the objects
 * move at the next Advance. Advance takes a triggered transition first, then moves time on, then
 * follows an automatic transition if the clip has ended, and poses last.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Engine.h"

namespace engine {

void Animator::OnAttach() {
  engine().Get<AnimationSystem>().Register(this);
}

// The system is looked up with TryGet because there may be none left to unregister from.
void Animator::OnDetach() {
  if (auto* system = engine().TryGet<AnimationSystem>()) system->Unregister(this);
}

void Animator::setController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  triggers_.clear();
  Enter(controller_ ? controller_->defaultState() : std::string(), 0);
}

// Enabling always restarts at the default state; the old position and pending triggers are lost.
void Animator::OnEnable() {
  triggers_.clear();
  Enter(controller_ ? controller_->defaultState() : std::string(), 0);
}

// Triggers form a set: setting one twice before it is used counts once. One that no transition
// matches stays pending until it is used, reset or cleared.
void Animator::SetTrigger(std::string_view name) {
  triggers_.insert(std::string(name));
}

void Animator::ResetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) triggers_.erase(it);
}

// An unknown name leaves the current state playing. A normalizedTime of 0.5 in a clip of 4 seconds
// starts at 2 seconds; a state without a clip starts at 0.
void Animator::Play(std::string_view stateName, float normalizedTime) {
  const AnimatorController::State* s = controller_ ? controller_->FindState(stateName) : nullptr;
  if (!s) {
    engine().log().Warning("Animator on " + gameObject().name() + ": no state named " +
                           std::string(stateName));
    return;
  }
  float length = s->clip ? s->clip->length() : 0;
  float t = std::isfinite(normalizedTime) ? normalizedTime : 0;
  Enter(s->name, t * length);
}

float Animator::normalizedTime() const {
  const AnimatorController::State* s = controller_ ? controller_->FindState(state_) : nullptr;
  if (!s || !s->clip || s->clip->length() <= 0) return 0;
  // Not wrapped for loops: 5 seconds into a clip of 2 gives 2.5, two full rounds and a half.
  return time_ / s->clip->length();
}

void Animator::Enter(const std::string& state, float time) {
  state_ = state;
  time_ = time;
}

void Animator::Advance(float dt) {
  if (!controller_) return;
  // A trigger transition out of the current state (or out of any state), first match wins.
  for (const auto& t : controller_->transitions()) {
    // An empty trigger marks an automatic transition, handled further down. An empty from matches
    // any state, the current one included.
    if (t.trigger.empty() || (!t.from.empty() && t.from != state_)) continue;
    auto it = triggers_.find(t.trigger);
    if (it == triggers_.end()) continue;
    // Only the trigger that matched is used up, and at most one triggered transition is taken per
    // call.
    triggers_.erase(it);
    Enter(t.to, 0);
    break;
  }
  // Looked up after the transition, so this frame's time already counts for the new state.
  const AnimatorController::State* s = controller_->FindState(state_);
  if (!s) return;
  float step = dt * speed * s->speed;
  if (std::isfinite(step)) time_ += step;
  // A finished, non-looping clip may hand over to the next state.
  if (s->clip && !s->clip->loop && time_ >= s->clip->length()) {
    for (const auto& t : controller_->transitions()) {
      if (!t.trigger.empty() || t.from != state_) continue;
      // Without this, properties that the next clip doesn't drive would stay where the last frame
      // left them, short of their end values.
      Pose();  // the end pose of the finished state first
      // Time beyond the clip's end isn't carried over; the next state starts at 0.
      Enter(t.to, 0);
      break;
    }
  }
  Pose();
}

void Animator::Pose() {
  const AnimatorController::State* s = controller_ ? controller_->FindState(state_) : nullptr;
  if (s && s->clip) s->clip->Sample(gameObject(), time_);
}

}  // namespace engine
