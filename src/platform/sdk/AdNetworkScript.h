#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/sdk/AdNetworkSdk.h"
#include "platform/sdk/SdkScript.h"

namespace platform::sdk {

// What the simulated ad-network SDK answers. Errors are numeric codes with a message, or one of
// the names "InternalError" (0), "InvalidRequest" (1), "NetworkError" (2), "NoFill" (3) and
// "AdDisplayFailed" (0, for show failures).
struct AdNetworkScript {
  Latency initLatency;
  AdKindScript banner;
  AdKindScript interstitial;
  AdKindScript rewarded;
};

// Keys: "initLatencyMs", "banner", "interstitial", "rewarded".
bool ParseAdNetworkScript(const nlohmann::json& value, AdNetworkScript& out, std::string& error);

// The SDK error a scripted one stands for; false when its name is not one of the above.
bool ToAdError(const ScriptedError& scripted, AdError& out);

}  // namespace platform::sdk
