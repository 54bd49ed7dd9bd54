#pragma once

#include <string_view>

namespace platform::sdk {

// The shapes of the identifiers each SDK takes, checked before an id reaches an SDK: a real SDK
// answers a malformed id with a load error on every request, which a back end would retry for
// the whole run.
//
// Ad network unit id: "ca-app-pub-" + 16 digits + "/" + 10 digits.
bool IsAdNetworkUnitId(std::string_view id);
// Mediation ad unit id: 16 lowercase hexadecimal digits.
bool IsMediationAdUnitId(std::string_view id);
// Mediation SDK key: 20 to 128 of A-Z a-z 0-9 '-' '_', and not an "ENTER_..._HERE" placeholder.
bool IsMediationSdkKey(std::string_view key);
// Attribution API key: 32 of A-Z 0-9.
bool IsAttributionApiKey(std::string_view key);

// Test identifiers: well formed, and what the simulators serve test ads and sessions for. They
// are the defaults of the game's stored settings, so a build without real ids shows test ads.
namespace test_ids {
// The ad network's published sample unit ids, which serve test ads only.
inline constexpr std::string_view kAdNetworkBanner = "ca-app-pub-3940256099942544/6300978111";
inline constexpr std::string_view kAdNetworkInterstitial = "ca-app-pub-3940256099942544/1033173712";
inline constexpr std::string_view kAdNetworkRewarded = "ca-app-pub-3940256099942544/5224354917";
inline constexpr std::string_view kMediationInterstitial = "7e57000000000001";
inline constexpr std::string_view kMediationRewarded = "7e57000000000002";
inline constexpr std::string_view kMediationRewardedInterstitial = "7e57000000000003";
inline constexpr std::string_view kMediationBanner = "7e57000000000004";
inline constexpr std::string_view kMediationMRec = "7e57000000000005";
inline constexpr std::string_view kMediationSdkKey = "tankworks-simulator-test-sdk-key";
inline constexpr std::string_view kAttributionApiKey = "TANKWORKSSIMULATORTESTAPIKEY0000";
}  // namespace test_ids

}  // namespace platform::sdk
