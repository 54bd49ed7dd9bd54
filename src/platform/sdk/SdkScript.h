#pragma once

#include <deque>
#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sdk/SdkRandom.h"

// Building blocks of the simulators' scripts: what each call to a simulated SDK answers. A script
// is read from a small JSON text (see SdkSimulatorSettings for the whole format).
namespace platform::sdk {

// Simulated latency of an operation: a fixed number of milliseconds, or a range drawn from the
// simulator's seeded generator.
struct Latency {
  double minMs = 0.0;
  double maxMs = 0.0;
  double Draw(SdkRandom& random) const { return random.Range(minMs, maxMs); }
};

// Outcomes for successive calls of one operation: the listed ones first, one per call, then the
// fallback for every later call.
template <class T>
struct CallScript {
  T fallback{};
  std::deque<T> calls;

  T Next() {
    if (calls.empty()) return fallback;
    T next = std::move(calls.front());
    calls.pop_front();
    return next;
  }
};

// An error a script makes an SDK report. Each simulator maps it onto its SDK's own error form
// (a named code, or a numeric code with a message).
struct ScriptedError {
  std::string name;         // e.g. "NoFill", "NetworkTimeout"; may be empty
  std::optional<int> code;  // numeric code, where the SDK has one
  std::string message;      // empty: the simulator's default text for the code
};

// What a user does with a full-screen ad once it is on screen.
enum class UserBehaviour {
  WatchToEnd,  // watches the countdown out, then closes the ad
  CloseEarly,  // closes it after closeAfterMs, before the end
  Manual,      // nothing until a test or the window front end acts
};

struct AdLoadOutcome {
  enum class Result { Fill, Fail, Empty };
  Result result = Result::Fill;
  // When set (0..1), the result is drawn: fill with this probability, otherwise `error`.
  std::optional<double> fillRate;
  ScriptedError error{"NoFill", std::nullopt, ""};

  // Fill, Fail or Empty (a completion carrying neither an ad nor an error).
  Result Resolve(SdkRandom& random) const;
};

struct AdShowOutcome {
  bool displayFails = false;
  ScriptedError error{"AdDisplayFailed", std::nullopt, ""};
  UserBehaviour user = UserBehaviour::WatchToEnd;
  double closeAfterMs = 1000.0;
  // Rewarded kinds: whether watching to the end earns the reward.
  bool reward = true;
  // Rewarded kinds: deliver the reward callback after the close callback, rewardDelayMs later,
  // as real SDKs sometimes do.
  bool rewardAfterClose = false;
  double rewardDelayMs = 0.0;
};

// Script of one ad kind (interstitial, rewarded, banner, ...).
struct AdKindScript {
  Latency latency;
  CallScript<AdLoadOutcome> loads;
  CallScript<AdShowOutcome> shows;
  double durationMs = 5000.0;  // length of a full-screen ad
  // When a full-screen ad may be closed, from its start; unset: at the end for interstitials,
  // at once for rewarded kinds (closing early forfeits the reward).
  std::optional<double> closableAfterMs;
  long long paidMicros = 1000;  // revenue reported per impression, in micros of USD
};

// Parsers. Each returns false with a message naming the bad item; `out` is then unspecified.
namespace script {

bool CheckKeys(const nlohmann::json& object, std::initializer_list<std::string_view> allowed,
               std::string_view where, std::string& error);
bool ParseLatency(const nlohmann::json& value, Latency& out, std::string& error);
bool ParseError(const nlohmann::json& value, ScriptedError& out, std::string& error);
bool ParseLoadOutcome(const nlohmann::json& value, AdLoadOutcome& out, std::string& error);
bool ParseShowOutcome(const nlohmann::json& value, AdShowOutcome& out, std::string& error);
bool ParseAdKind(const nlohmann::json& value, std::string_view kindName, AdKindScript& out,
                 std::string& error);
bool ParseNonNegative(const nlohmann::json& value, std::string_view what, double& out,
                      std::string& error);

}  // namespace script

}  // namespace platform::sdk
