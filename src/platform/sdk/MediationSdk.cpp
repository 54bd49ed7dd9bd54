/*
 * Gives the mediation enums their text names. Error codes go both ways through one table, so
 * writing and parsing cannot disagree; ad kinds are only turned into text.
 */
#include "platform/sdk/MediationSdk.h"

#include <array>
#include <utility>

namespace platform::sdk {

namespace {

// The size must match the rows. A spare slot would hold a null name, which the parse loop would
// then read as text.
constexpr std::array<std::pair<MediationErrorCode, const char*>, 10> kErrorNames{{
    {MediationErrorCode::Unspecified, "Unspecified"},
    {MediationErrorCode::NoFill, "NoFill"},
    {MediationErrorCode::AdLoadFailed, "AdLoadFailed"},
    {MediationErrorCode::AdDisplayFailed, "AdDisplayFailed"},
    {MediationErrorCode::NetworkError, "NetworkError"},
    {MediationErrorCode::NetworkTimeout, "NetworkTimeout"},
    {MediationErrorCode::NoNetwork, "NoNetwork"},
    {MediationErrorCode::FullscreenAdAlreadyShowing, "FullscreenAdAlreadyShowing"},
    {MediationErrorCode::FullscreenAdNotReady, "FullscreenAdNotReady"},
    {MediationErrorCode::InvalidConfiguration, "InvalidConfiguration"},
}};

}  // namespace

const char* ToString(MediationAdKind kind) {
  switch (kind) {
    case MediationAdKind::Interstitial:
      return "Interstitial";
    case MediationAdKind::Rewarded:
      return "Rewarded";
    case MediationAdKind::RewardedInterstitial:
      return "RewardedInterstitial";
    case MediationAdKind::Banner:
      return "Banner";
    case MediationAdKind::MRec:
      return "MRec";
  }
  return "Unknown";
}

const char* ToString(MediationErrorCode code) {
  for (const auto& [value, name] : kErrorNames)
    if (value == code) return name;
  // A code without a row in the table is reported as Unspecified.
  return "Unspecified";
}

// The match is exact, including case, and an empty name matches nothing. Returning nullopt leaves
// the choice to the caller: the script parser rejects the name, while the simulator uses a
// fallback code.
std::optional<MediationErrorCode> ParseMediationErrorCode(std::string_view name) {
  for (const auto& [value, text] : kErrorNames)
    if (name == text) return value;
  return std::nullopt;
}

}  // namespace platform::sdk
