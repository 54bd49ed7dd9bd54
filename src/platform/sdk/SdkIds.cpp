/*
 * Checks the form of SDK identifiers by length and character set alone, so a well-formed id can
 * still be one its SDK does not know. Each check tests the length first, then hands the characters
 * to small ASCII tests that do not depend on the locale.
 */
#include "platform/sdk/SdkIds.h"

#include <algorithm>

namespace platform::sdk {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsLowerHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f');
}

bool AllOf(std::string_view s, bool (*pred)(char)) {
  return std::all_of(s.begin(), s.end(), pred);
}

}  // namespace

bool IsAdNetworkUnitId(std::string_view id) {
  constexpr std::string_view kPrefix = "ca-app-pub-";
  // The exact length, 11 + 16 + 1 + 10 = 38, is settled first, so the slices and the slash at
  // index 27 below stay inside the id.
  if (id.size() != kPrefix.size() + 16 + 1 + 10 || id.substr(0, kPrefix.size()) != kPrefix)
    return false;
  const std::string_view publisher = id.substr(kPrefix.size(), 16);
  const std::string_view unit = id.substr(kPrefix.size() + 17);
  return id[kPrefix.size() + 16] == '/' && AllOf(publisher, IsDigit) && AllOf(unit, IsDigit);
}

bool IsMediationAdUnitId(std::string_view id) {
  return id.size() == 16 && AllOf(id, IsLowerHex);
}

bool IsMediationSdkKey(std::string_view key) {
  if (key.size() < 20 || key.size() > 128) return false;
  // Such a placeholder is built from permitted characters and would pass the test below.
  if (key.substr(0, 6) == "ENTER_" && key.size() >= 5 && key.substr(key.size() - 5) == "_HERE")
    return false;
  return AllOf(
      key, [](char c) { return IsDigit(c) || IsUpper(c) || IsLower(c) || c == '-' || c == '_'; });
}

bool IsAttributionApiKey(std::string_view key) {
  return key.size() == 32 && AllOf(key, [](char c) { return IsDigit(c) || IsUpper(c); });
}

}  // namespace platform::sdk
