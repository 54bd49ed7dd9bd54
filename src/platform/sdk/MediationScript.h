#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/sdk/SdkScript.h"

namespace platform::sdk {

// What the simulated mediation SDK answers. Error names must be names of MediationErrorCode.
struct MediationScript {
  Latency initLatency;
  bool initSucceeds = true;
  std::string countryCode = "US";
  AdKindScript interstitial;
  AdKindScript rewarded;
  AdKindScript rewardedInterstitial;
  AdKindScript banner;
  AdKindScript mrec;
};

// Keys: "initLatencyMs", "initSucceeds", "countryCode", "interstitial", "rewarded",
// "rewardedInterstitial", "banner", "mrec" (each an ad-kind script).
bool ParseMediationScript(const nlohmann::json& value, MediationScript& out, std::string& error);

}  // namespace platform::sdk
