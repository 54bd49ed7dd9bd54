/*
 * Turns the attribution part of a simulator script from JSON into a latency and a list of send
 * outcomes, returning false at the first part that does not parse.
 */
#include "platform/sdk/AttributionScript.h"

#include <nlohmann/json.hpp>

#include "platform/sdk/SdkScriptJson.h"

namespace platform::sdk {

namespace {

bool ParseSend(const nlohmann::json& value, AttributionSendResult& out, std::string& error) {
  if (value == "ok") {
    out = AttributionSendResult::Delivered;
  } else if (value == "networkError") {
    out = AttributionSendResult::NetworkError;
  } else if (value == "rejected") {
    out = AttributionSendResult::Rejected;
  } else {
    error = "a send outcome must be \"ok\", \"networkError\" or \"rejected\"";
    return false;
  }
  return true;
}

}  // namespace

bool ParseAttributionScript(const nlohmann::json& value, AttributionScript& out,
                            std::string& error) {
  if (!script::CheckKeys(value, {"latencyMs", "send", "sends"}, "'attribution'", error))
    return false;
  // An absent latency leaves the caller's value as it was. A later failure does not undo a latency
  // already parsed, so out is meaningful only on success.
  if (value.contains("latencyMs") &&
      !script::ParseLatency(value.at("latencyMs"), out.latency, error))
    return false;
  return script::ParseCallScript(value, "send", "sends", out.sends, ParseSend, error);
}

}  // namespace platform::sdk
