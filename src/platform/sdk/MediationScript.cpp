/*
 * Reads the mediation simulator's JSON script into a MediationScript. Each ad kind goes through
 * the shared script::ParseAdKind and then CheckKind, which adds the rule that error names must be
 * known to ParseMediationErrorCode. Parsing stops at the first problem with false and a message,
 * and earlier keys stay written in out.
 */
#include "platform/sdk/MediationScript.h"

#include <nlohmann/json.hpp>

#include "platform/sdk/MediationSdk.h"

namespace platform::sdk {

namespace {

// An error with neither name nor number passes, and the simulator then picks the code that suits
// the failed step. A number alone is refused, since MediationErrorInfo carries an enum value.
bool CheckErrorName(const ScriptedError& error, std::string& message) {
  if (error.name.empty() && !error.code) return true;
  if (error.name.empty()) {
    message = "mediation errors are given by code name, not by number";
    return false;
  }
  if (!ParseMediationErrorCode(error.name)) {
    message = "unknown mediation error code '" + error.name + "'";
    return false;
  }
  return true;
}

// ScriptedError keeps its name as plain text, so a misspelt one would otherwise surface only as a
// fallback code at run time. The fallback outcomes and every listed call are checked.
bool CheckKind(const AdKindScript& kind, std::string& message) {
  auto loadOk = [&](const AdLoadOutcome& o) { return CheckErrorName(o.error, message); };
  auto showOk = [&](const AdShowOutcome& o) { return CheckErrorName(o.error, message); };
  if (!loadOk(kind.loads.fallback) || !showOk(kind.shows.fallback)) return false;
  for (const auto& o : kind.loads.calls)
    if (!loadOk(o)) return false;
  for (const auto& o : kind.shows.calls)
    if (!showOk(o)) return false;
  return true;
}

}  // namespace

bool ParseMediationScript(const nlohmann::json& value, MediationScript& out, std::string& error) {
  if (!script::CheckKeys(value,
                         {"initLatencyMs", "initSucceeds", "countryCode", "interstitial",
                          "rewarded", "rewardedInterstitial", "banner", "mrec"},
                         "'mediation'", error))
    return false;
  if (value.contains("initLatencyMs") &&
      !script::ParseLatency(value.at("initLatencyMs"), out.initLatency, error))
    return false;
  if (value.contains("initSucceeds")) {
    if (!value.at("initSucceeds").is_boolean()) {
      error = "'initSucceeds' must be true or false";
      return false;
    }
    out.initSucceeds = value.at("initSucceeds").get<bool>();
  }
  if (value.contains("countryCode")) {
    if (!value.at("countryCode").is_string()) {
      error = "'countryCode' must be text";
      return false;
    }
    out.countryCode = value.at("countryCode").get<std::string>();
  }
  // Pairs each key with the field of out it fills. A kind that is not in the script is skipped and
  // keeps what out already held.
  const std::pair<const char*, AdKindScript*> kinds[] = {
      {"interstitial", &out.interstitial},
      {"rewarded", &out.rewarded},
      {"rewardedInterstitial", &out.rewardedInterstitial},
      {"banner", &out.banner},
      {"mrec", &out.mrec}};
  for (const auto& [key, kind] : kinds) {
    if (!value.contains(key)) continue;
    // CheckKind reads what ParseAdKind has just stored, so the order matters. The key is put in
    // front of either message, as in 'banner': unknown mediation error code 'NoFil'.
    if (!script::ParseAdKind(value.at(key), key, *kind, error) || !CheckKind(*kind, error)) {
      error = std::string("'") + key + "': " + error;
      return false;
    }
  }
  return true;
}

}  // namespace platform::sdk
