#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

class Log;

// The state machine an Animator runs: named states, each playing a clip, and transitions between
// them. Shared by handle between animators (every part of one kind uses the same controller).
class AnimatorController {
 public:
  struct State {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // may be null: the state poses nothing
    float speed = 1;
  };
  // From `from` (empty: from any state) to `to` when `trigger` is set. A transition with an empty
  // trigger is taken when the `from` state's clip has played to its end (not for looping clips).
  struct Transition {
    std::string from;
    std::string trigger;
    std::string to;
  };

  explicit AnimatorController(std::string name = {}) : name_(std::move(name)) {}
  static std::shared_ptr<AnimatorController> Create(std::string name = {}) {
    return std::make_shared<AnimatorController>(std::move(name));
  }

  const std::string& name() const { return name_; }
  // Adds or replaces a state. The first state added is the default until set otherwise.
  AnimatorController& AddState(std::string name, std::shared_ptr<AnimationClip> clip,
                               float speed = 1);
  AnimatorController& AddTransition(std::string from, std::string trigger, std::string to);
  // Returns false (and changes nothing) for an unknown state.
  bool SetDefaultState(std::string_view name);

  const std::string& defaultState() const { return defaultState_; }
  const State* FindState(std::string_view name) const;
  const std::vector<State>& states() const { return states_; }
  const std::vector<Transition>& transitions() const { return transitions_; }

  // {"default": "Off", "clips": {"TakeOff": {clip as in AnimationClip::FromJson}},
  //  "states": [{"name": "Off", "clip": "TakeOff", "speed": 1}],
  //  "transitions": [{"from": "Off", "trigger": "Assembly", "to": "On"}]}
  // Every problem is logged; null on failure.
  static std::shared_ptr<AnimatorController> FromJson(std::string name, std::string_view json,
                                                      Log& log);

 private:
  std::string name_;
  std::string defaultState_;
  std::vector<State> states_;
  std::vector<Transition> transitions_;
};

}  // namespace engine
