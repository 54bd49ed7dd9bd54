#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/sdk/ConsentSdk.h"
#include "platform/sdk/SdkScript.h"

namespace platform::sdk {

// Where the simulated user is: in a region where consent must be asked for, or not.
enum class ConsentRegion { Eea, NotEea };

struct ConsentUpdateOutcome {
  std::optional<FormError> error;
  // Forced results; unset: decided by the region and the stored state.
  std::optional<ConsentStatus> status;
  std::optional<PrivacyOptionsRequirementStatus> privacyOptions;
};

struct ConsentFormOutcome {
  std::optional<FormError> loadError;
  std::optional<FormError> showError;
  bool manual = false;  // the form waits for a test or the window front end to answer it
  double answerAfterMs = 0.0;
  ConsentStatus result = ConsentStatus::Obtained;  // the status the user's answer leaves
};

struct ConsentScript {
  ConsentRegion region = ConsentRegion::NotEea;
  std::optional<ConsentStatus> initialStatus;  // replaces what the state file says
  Latency latency;
  CallScript<ConsentUpdateOutcome> updates;
  CallScript<ConsentFormOutcome> forms;
};

// Keys: "region" ("Eea" / "NotEea"), "initialStatus", "latencyMs", "update" / "updates" ("ok",
// {"error": {"code", "message"}}, {"status", "privacyOptions"}), "form" / "forms" ("answer",
// "manual", {"loadError"}, {"showError"}, {"user": "answer"|"manual", "answerAfterMs",
// "result"}).
bool ParseConsentScript(const nlohmann::json& value, ConsentScript& out, std::string& error);

}  // namespace platform::sdk
