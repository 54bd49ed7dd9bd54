/*
 * Converts the two consent status enums to text and back. The parse functions compare the name
 * with ToString of each value, so every spelling is written once, in the switches, and the match
 * is exact, including case.
 */
#include "platform/sdk/ConsentSdk.h"

namespace platform::sdk {

const char* ToString(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Unknown:
      return "Unknown";
    case ConsentStatus::NotRequired:
      return "NotRequired";
    case ConsentStatus::Required:
      return "Required";
    case ConsentStatus::Obtained:
      return "Obtained";
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return "Unknown";
}

const char* ToString(PrivacyOptionsRequirementStatus status) {
  switch (status) {
    case PrivacyOptionsRequirementStatus::Unknown:
      return "Unknown";
    case PrivacyOptionsRequirementStatus::NotRequired:
      return "NotRequired";
    case PrivacyOptionsRequirementStatus::Required:
      return "Required";
  }
  return "Unknown";
}

std::optional<ConsentStatus> ParseConsentStatus(std::string_view name) {
  // A status added to the enum must be added here too, or ToString would write a name that parses
  // back as nullopt.
  for (auto status : {ConsentStatus::Unknown, ConsentStatus::NotRequired, ConsentStatus::Required,
                      ConsentStatus::Obtained})
    if (name == ToString(status)) return status;
  return std::nullopt;
}

std::optional<PrivacyOptionsRequirementStatus> ParsePrivacyOptionsRequirementStatus(
    std::string_view name) {
  for (auto status :
       {PrivacyOptionsRequirementStatus::Unknown, PrivacyOptionsRequirementStatus::NotRequired,
        PrivacyOptionsRequirementStatus::Required})
    if (name == ToString(status)) return status;
  return std::nullopt;
}

}  // namespace platform::sdk
