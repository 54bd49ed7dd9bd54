/*
 * Turns the JSON of a simulator script into outcome structs, and settles at call time whether a
 * scripted ad load fills. ParseAdKind is the widest parser: it checks the section's keys, then
 * passes each value down to the latency, load and show parsers, which share the error and number
 * readers. Parsing stops at the first fault, whose message travels up through the shared error
 * string and gains the name of the enclosing key on the way. An absent key is no fault and leaves
 * the field's default in place.
 */
#include "platform/sdk/SdkScript.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/sdk/SdkScriptJson.h"

namespace platform::sdk {

using nlohmann::json;

AdLoadOutcome::Result AdLoadOutcome::Resolve(SdkRandom& random) const {
  // A fixed result draws nothing from the generator, so adding a fillRate to one outcome shifts
  // the later draws of the same simulator.
  if (!fillRate) return result;
  // Unit() stays below 1, so a rate of 1 always fills and a rate of 0 never does. The stored
  // result plays no part here, and Empty cannot come from a draw.
  return random.Unit() < *fillRate ? Result::Fill : Result::Fail;
}

namespace script {

namespace {

bool ReadBool(const json& object, const char* key, bool& out, std::string& error) {
  // Success with out untouched: the caller's default stands.
  if (!object.contains(key)) return true;
  if (!object.at(key).is_boolean()) {
    error = std::string("'") + key + "' must be true or false";
    return false;
  }
  out = object.at(key).get<bool>();
  return true;
}

bool ReadNumber(const json& object, const char* key, double& out, std::string& error) {
  if (!object.contains(key)) return true;
  return ParseNonNegative(object.at(key), key, out, error);
}

bool ParseUser(const json& value, UserBehaviour& out, std::string& error) {
  // Comparing a JSON value with text is false for any other type, so a number or a list ends in
  // the error branch without a type check.
  if (value == "watch") {
    out = UserBehaviour::WatchToEnd;
  } else if (value == "closeEarly") {
    out = UserBehaviour::CloseEarly;
  } else if (value == "manual") {
    out = UserBehaviour::Manual;
  } else {
    error = "'user' must be \"watch\", \"closeEarly\" or \"manual\"";
    return false;
  }
  return true;
}

}  // namespace

bool CheckKeys(const json& object, std::initializer_list<std::string_view> allowed,
               std::string_view where, std::string& error) {
  // This comes before any key lookup, so once CheckKeys succeeds the callers may use contains()
  // and at() freely. An empty object passes.
  if (!object.is_object()) {
    error = std::string(where) + " must be an object";
    return false;
  }
  for (const auto& [key, value] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      error = "unknown key '" + key + "' in " + std::string(where);
      return false;
    }
  }
  return true;
}

bool ParseNonNegative(const json& value, std::string_view what, double& out, std::string& error) {
  if (!value.is_number() || value.get<double>() < 0.0) {
    error = "'" + std::string(what) + "' must be a number of at least 0";
    return false;
  }
  out = value.get<double>();
  return true;
}

bool ParseLatency(const json& value, Latency& out, std::string& error) {
  if (value.is_number()) {
    double ms = 0;
    if (!ParseNonNegative(value, "latencyMs", ms, error)) return false;
    // Equal bounds make a fixed latency, and Range() then returns the minimum without using up a
    // random draw. So 50 becomes {50, 50}, while [100, 300] draws on each call and [300, 100] is
    // refused.
    out = {ms, ms};
    return true;
  }
  if (value.is_array() && value.size() == 2 && value[0].is_number() && value[1].is_number()) {
    double lo = value[0].get<double>(), hi = value[1].get<double>();
    if (lo >= 0 && hi >= lo) {
      out = {lo, hi};
      return true;
    }
  }
  error = "latency must be milliseconds or [min, max] with 0 <= min <= max";
  return false;
}

bool ParseError(const json& value, ScriptedError& out, std::string& error) {
  // Clears the default name the outcome structs put here, such as "NoFill". Without this, {"code":
  // 1} would carry both the number 1 and a name that the script never gave.
  out = {};
  if (value.is_string()) {
    out.name = value.get<std::string>();
    return true;
  }
  if (value.is_number_integer()) {
    out.code = value.get<int>();
    return true;
  }
  if (!CheckKeys(value, {"code", "message"}, "an error", error)) return false;
  if (value.contains("code")) {
    const auto& code = value.at("code");
    if (code.is_string()) {
      out.name = code.get<std::string>();
    } else if (code.is_number_integer()) {
      out.code = code.get<int>();
    } else {
      error = "an error's 'code' must be a name or an integer";
      return false;
    }
  }
  if (value.contains("message")) {
    if (!value.at("message").is_string()) {
      error = "an error's 'message' must be text";
      return false;
    }
    out.message = value.at("message").get<std::string>();
  }
  return true;
}

bool ParseLoadOutcome(const json& value, AdLoadOutcome& out, std::string& error) {
  out = {};
  if (value.is_string()) {
    if (value == "fill") return true;
    // Both words give the same outcome: a failure with the default error of AdLoadOutcome.
    if (value == "noFill" || value == "error") {
      out.result = AdLoadOutcome::Result::Fail;
      return true;
    }
    if (value == "empty") {
      out.result = AdLoadOutcome::Result::Empty;
      return true;
    }
    error = "a load outcome must be \"fill\", \"noFill\", \"error\", \"empty\" or an object";
    return false;
  }
  if (!CheckKeys(value, {"error", "fillRate"}, "a load outcome", error)) return false;
  if (value.contains("error")) {
    // Naming an error alone makes the load fail every time. With a fillRate beside it, Resolve()
    // draws instead, and this error is the one for the draws that miss: {"error":
    // "NetworkTimeout", "fillRate": 0.75} fills about three loads in four and times out on the
    // rest.
    out.result = AdLoadOutcome::Result::Fail;
    if (!ParseError(value.at("error"), out.error, error)) return false;
  }
  if (value.contains("fillRate")) {
    const auto& rate = value.at("fillRate");
    if (!rate.is_number() || rate.get<double>() < 0.0 || rate.get<double>() > 1.0) {
      error = "'fillRate' must be a number from 0 to 1";
      return false;
    }
    out.fillRate = rate.get<double>();
  }
  return true;
}

bool ParseShowOutcome(const json& value, AdShowOutcome& out, std::string& error) {
  out = {};
  if (value.is_string()) {
    // This word has to be caught before ParseUser, which knows the user behaviours only and would
    // refuse it.
    if (value == "displayError") {
      out.displayFails = true;
      return true;
    }
    return ParseUser(value, out.user, error);
  }
  if (!CheckKeys(
          value,
          {"displayError", "user", "closeAfterMs", "reward", "rewardAfterClose", "rewardDelayMs"},
          "a show outcome", error))
    return false;
  if (value.contains("displayError")) {
    const auto& display = value.at("displayError");
    // true fails the display with the default error, false leaves the ad showing, and any other
    // value is read as the error to report.
    if (display.is_boolean()) {
      out.displayFails = display.get<bool>();
    } else {
      out.displayFails = true;
      if (!ParseError(display, out.error, error)) return false;
    }
  }
  if (value.contains("user") && !ParseUser(value.at("user"), out.user, error)) return false;
  // The chain stops at the first bad item, so its message is not overwritten by a later one.
  return ReadNumber(value, "closeAfterMs", out.closeAfterMs, error) &&
         ReadBool(value, "reward", out.reward, error) &&
         ReadBool(value, "rewardAfterClose", out.rewardAfterClose, error) &&
         ReadNumber(value, "rewardDelayMs", out.rewardDelayMs, error);
}

bool ParseAdKind(const json& value, std::string_view kindName, AdKindScript& out,
                 std::string& error) {
  if (!CheckKeys(value,
                 {"latencyMs", "load", "loads", "show", "shows", "durationMs", "closableAfterMs",
                  "paidMicros"},
                 "'" + std::string(kindName) + "'", error))
    return false;
  if (value.contains("latencyMs") && !ParseLatency(value.at("latencyMs"), out.latency, error))
    return false;
  // The single key fills the fallback and the list fills the queue. With "loads": ["noFill"] and
  // "load": "fill", the first load fails and all later ones fill. A fault in the list is reported
  // with its zero-based index, as in 'loads'[0].
  if (!ParseCallScript(value, "load", "loads", out.loads, ParseLoadOutcome, error)) return false;
  if (!ParseCallScript(value, "show", "shows", out.shows, ParseShowOutcome, error)) return false;
  if (!ReadNumber(value, "durationMs", out.durationMs, error)) return false;
  if (value.contains("closableAfterMs")) {
    // Read through a local because the field is optional: unset must stay distinct from 0, which
    // allows closing at once.
    double ms = 0;
    if (!ParseNonNegative(value.at("closableAfterMs"), "closableAfterMs", ms, error)) return false;
    out.closableAfterMs = ms;
  }
  if (value.contains("paidMicros")) {
    // Only integers pass, so 0.5 is refused rather than cut to 0. A value of 1000 is 0.001 USD.
    if (!value.at("paidMicros").is_number_integer() ||
        value.at("paidMicros").get<long long>() < 0) {
      error = "'paidMicros' must be a whole number of at least 0";
      return false;
    }
    out.paidMicros = value.at("paidMicros").get<long long>();
  }
  return true;
}

}  // namespace script

}  // namespace platform::sdk
