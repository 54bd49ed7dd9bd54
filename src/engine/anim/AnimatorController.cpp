/*
 * Builds a controller's states and transitions, either by chained calls or from JSON text.
 * FromJson feeds the same AddState, AddTransition and SetDefaultState that other code can call, in
 * the order clips, states, transitions, default, because each step looks up names that earlier
 * steps defined. Everything is linked by name, and FindState resolves a name by a linear search.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

// A repeated name overwrites the clip and speed in place, so the state keeps its position, and
// transitions or a default naming it still hold.
AnimatorController& AnimatorController::AddState(std::string name,
                                                 std::shared_ptr<AnimationClip> clip, float speed) {
  if (!std::isfinite(speed)) speed = 1;
  for (State& s : states_)
    if (s.name == name) {
      s.clip = std::move(clip);
      s.speed = speed;
      return *this;
    }
  // Has to come before the push_back, which moves `name` away and makes the list non-empty.
  if (states_.empty()) defaultState_ = name;
  states_.push_back({std::move(name), std::move(clip), speed});
  return *this;
}

// Neither state name is checked here, so transitions may be added before their states; FromJson
// does its own checks.
AnimatorController& AnimatorController::AddTransition(std::string from, std::string trigger,
                                                      std::string to) {
  transitions_.push_back({std::move(from), std::move(trigger), std::move(to)});
  return *this;
}

bool AnimatorController::SetDefaultState(std::string_view name) {
  if (!FindState(name)) return false;
  defaultState_ = std::string(name);
  return true;
}

// The pointer refers into states_, so a later AddState that grows the vector invalidates it.
const AnimatorController::State* AnimatorController::FindState(std::string_view name) const {
  for (const State& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(std::string name,
                                                                 std::string_view text, Log& log) {
  // Returns a null pointer that converts to the function's result, so one `return fail(...)` both
  // logs and leaves. It reads `name` by reference, which is why `name` is copied into Create
  // below, not moved.
  auto fail = [&](const std::string& why) {
    log.Error("Animator controller " + name + ": " + why);
    return nullptr;
  };
  // With exceptions turned off, malformed text gives a discarded value instead of throwing.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");

  std::map<std::string, std::shared_ptr<AnimationClip>> clips;
  if (j.contains("clips")) {
    if (!j["clips"].is_object()) return fail("\"clips\" must be an object");
    for (const auto& [clipName, cj] : j["clips"].items()) {
      auto clip = AnimationClip::FromJson(clipName, cj.dump(), log);
      if (!clip) return fail("clip " + clipName + " is invalid");
      clips[clipName] = clip;
    }
  }
  auto controller = Create(name);
  const nlohmann::json states = j.value("states", nlohmann::json::array());
  if (!states.is_array() || states.empty()) return fail("no states");
  for (const auto& sj : states) {
    if (!sj.is_object() || !sj.contains("name") || !sj["name"].is_string())
      return fail("every state needs a name");
    std::shared_ptr<AnimationClip> clip;
    if (sj.contains("clip")) {
      if (!sj["clip"].is_string()) return fail("a state's clip must be a clip name");
      auto it = clips.find(sj["clip"].get<std::string>());
      if (it == clips.end()) return fail("unknown clip " + sj["clip"].get<std::string>());
      clip = it->second;
    }
    // A speed that is not a number is ignored, not refused: "speed": "2" plays at 1.
    float speed = sj.contains("speed") && sj["speed"].is_number() ? sj["speed"].get<float>() : 1;
    controller->AddState(sj["name"].get<std::string>(), clip, speed);
  }
  const nlohmann::json transitions = j.value("transitions", nlohmann::json::array());
  if (!transitions.is_array()) return fail("\"transitions\" must be a list");
  for (const auto& tj : transitions) {
    if (!tj.is_object()) return fail("a transition must be an object");
    std::string from = tj.value("from", ""), trigger = tj.value("trigger", ""),
                to = tj.value("to", "");
    // An empty `from` means any state, so there is nothing to look up; `to` must always name a
    // state.
    if (!from.empty() && !controller->FindState(from)) return fail("unknown state " + from);
    if (!controller->FindState(to)) return fail("unknown state \"" + to + "\"");
    controller->AddTransition(from, trigger, to);
  }
  // Overrides the first state, which AddState has already made the default.
  if (j.contains("default")) {
    if (!j["default"].is_string() || !controller->SetDefaultState(j["default"].get<std::string>()))
      return fail("unknown default state");
  }
  return controller;
}

}  // namespace engine
