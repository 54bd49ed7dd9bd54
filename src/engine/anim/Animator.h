#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"

namespace engine {

// Runs an AnimatorController on its object. Enabling the animator (or its object) starts the
// default state from its beginning with no triggers set; while disabled it holds the last pose.
// It advances with game time after Update (frame step 9): first a set trigger may move it to
// another state (the trigger is used up), then the current clip advances and poses the objects.
// A trigger that no transition of the current state uses stays set until one does or it is
// reset.
class Animator : public Behaviour {
 public:
  float speed = 1;

  const std::shared_ptr<AnimatorController>& controller() const { return controller_; }
  // Restarts at the controller's default state.
  void setController(std::shared_ptr<AnimatorController> controller);

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool IsTriggerSet(std::string_view name) const { return triggers_.contains(std::string(name)); }
  // Switches to a state at a point of its clip (0 = start, 1 = end); an unknown state is a
  // warning and changes nothing.
  void Play(std::string_view stateName, float normalizedTime = 0);

  const std::string& currentState() const { return state_; }
  bool IsInState(std::string_view name) const { return state_ == name; }
  // Seconds played in the current state (before wrapping) and the fraction of its clip.
  float stateTime() const { return time_; }
  float normalizedTime() const;

  // Advances by `dt` seconds and poses; called by the animation system.
  void Advance(float dt);

  void OnEnable() override;
  void OnAttach() override;
  void OnDetach() override;

 private:
  void Enter(const std::string& state, float time);
  void Pose();

  std::shared_ptr<AnimatorController> controller_;
  std::string state_;
  float time_ = 0;
  std::set<std::string, std::less<>> triggers_;
};

}  // namespace engine
