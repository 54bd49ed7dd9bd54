#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sdk {

// The user-consent SDK as the game uses it: update the consent information, read the consent
// and privacy-options statuses, and load and show the consent form when one is required. The SDK
// keeps the consent state across runs. A binding of the real SDK on a phone implements this
// interface; ConsentSdkSimulator stands in for it here.
//
// Completions may arrive on any thread.

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
enum class PrivacyOptionsRequirementStatus { Unknown, NotRequired, Required };
enum class DebugGeography { Disabled, Eea, NotEea };

const char* ToString(ConsentStatus status);
const char* ToString(PrivacyOptionsRequirementStatus status);
std::optional<ConsentStatus> ParseConsentStatus(std::string_view name);
std::optional<PrivacyOptionsRequirementStatus> ParsePrivacyOptionsRequirementStatus(
    std::string_view name);

struct ConsentDebugSettings {
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings consentDebugSettings;
};

struct FormError {
  int errorCode = 0;
  std::string message;
};

// Gets the error, or none when the step ended without error.
using ConsentCompletion = std::function<void(std::optional<FormError>)>;

class ConsentSdk {
 public:
  virtual ~ConsentSdk() = default;

  virtual void Update(const ConsentRequestParameters& parameters, ConsentCompletion onComplete) = 0;
  virtual ConsentStatus GetConsentStatus() = 0;
  virtual PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() = 0;
  // Completes at once (without error) when no form is required.
  virtual void LoadAndShowConsentFormIfRequired(ConsentCompletion onComplete) = 0;
};

}  // namespace platform::sdk
