/*
 * Reads the script of the simulated ad network from JSON and turns scripted errors into numeric
 * SDK errors. ParseAdNetworkScript puts each ad kind through CheckKind, which tries ToAdError on
 * its errors, so an unknown error name stops the parse instead of surfacing when an ad loads or
 * shows.
 */
#include "platform/sdk/AdNetworkScript.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace platform::sdk {

namespace {

struct NamedCode {
  const char* name;
  int code;
};
// Two names share code 0, so ToAdError goes by the name to word a display failure.
constexpr std::array<NamedCode, 5> kCodes{{{"InternalError", 0},
                                           {"InvalidRequest", 1},
                                           {"NetworkError", 2},
                                           {"NoFill", 3},
                                           {"AdDisplayFailed", 0}}};

std::string DefaultMessage(int code) {
  switch (code) {
    case 0:
      return "Internal error.";
    case 1:
      return "Invalid request.";
    case 2:
      return "Network error.";
    case 3:
      return "No fill.";
    default:
      return "Error " + std::to_string(code) + ".";
  }
}

bool CheckKind(const AdKindScript& kind, std::string& message) {
  AdError unused;
  auto ok = [&](const ScriptedError& e) {
    if (ToAdError(e, unused)) return true;
    message = "unknown ad-network error '" + e.name + "'";
    return false;
  };
  if (!ok(kind.loads.fallback.error) || !ok(kind.shows.fallback.error)) return false;
  for (const auto& o : kind.loads.calls)
    if (!ok(o.error)) return false;
  for (const auto& o : kind.shows.calls)
    if (!ok(o.error)) return false;
  return true;
}

}  // namespace

bool ToAdError(const ScriptedError& scripted, AdError& out) {
  int code = 0;
  // A numeric code wins, and the name beside it is then not looked up; with neither, the code is
  // 0. An unknown name returns before out is touched.
  if (scripted.code) {
    code = *scripted.code;
  } else if (!scripted.name.empty()) {
    bool found = false;
    for (const auto& named : kCodes) {
      if (scripted.name == named.name) {
        code = named.code;
        found = true;
      }
    }
    if (!found) return false;
  }
  out.code = code;
  out.message = !scripted.message.empty()            ? scripted.message
                : scripted.name == "AdDisplayFailed" ? "The ad failed to show."
                                                     : DefaultMessage(code);
  return true;
}

// Absent keys leave out as it was, and a failure can leave it partly filled.
bool ParseAdNetworkScript(const nlohmann::json& value, AdNetworkScript& out, std::string& error) {
  if (!script::CheckKeys(value, {"initLatencyMs", "banner", "interstitial", "rewarded"},
                         "'adNetwork'", error))
    return false;
  if (value.contains("initLatencyMs") &&
      !script::ParseLatency(value.at("initLatencyMs"), out.initLatency, error))
    return false;
  const std::pair<const char*, AdKindScript*> kinds[] = {
      {"banner", &out.banner}, {"interstitial", &out.interstitial}, {"rewarded", &out.rewarded}};
  for (const auto& [key, kind] : kinds) {
    if (!value.contains(key)) continue;
    if (!script::ParseAdKind(value.at(key), key, *kind, error) || !CheckKind(*kind, error)) {
      // Puts the key in front of the inner message, so the text says which ad kind is at fault.
      error = std::string("'") + key + "': " + error;
      return false;
    }
  }
  return true;
}

}  // namespace platform::sdk
