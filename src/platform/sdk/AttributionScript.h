#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "platform/sdk/SdkScript.h"

namespace platform::sdk {

// What becomes of one session or event the simulated attribution SDK sends.
enum class AttributionSendResult {
  Delivered,     // written to the outbox, after anything still waiting
  NetworkError,  // kept, and sent before the next one that gets through
  Rejected,      // dropped by the service
};

struct AttributionScript {
  Latency latency;
  CallScript<AttributionSendResult> sends;
};

// Keys: "latencyMs", "send" / "sends" ("ok", "networkError", "rejected").
bool ParseAttributionScript(const nlohmann::json& value, AttributionScript& out,
                            std::string& error);

}  // namespace platform::sdk
