#pragma once

#include <cmath>
#include <exception>
#include <string>
#include <variant>

#include "engine/core/StoredSettings.h"

namespace settingschecks {

inline bool WellFormedUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// What the settings decoder must do with any bytes: never throw; say why it refuses a file or an
// entry; keep only values of their kind (finite floats, UTF-8 keys and texts); and what it keeps
// must be written and read back the same and clean. Returns the first broken promise, or "".
inline std::string CheckSettingsDecode(const std::string& bytes) {
  using engine::SaveFileLoader;
  using engine::StoredSettings;
  StoredSettings::Decoded decoded;
  try {
    decoded = StoredSettings::Decode(bytes);
  } catch (const std::exception& e) {
    return std::string("Decode threw: ") + e.what();
  }
  switch (decoded.verdict) {
    case SaveFileLoader::Verdict::kUnusable:
      if (decoded.why.empty()) return "refused without a reason";
      if (!decoded.values.empty()) return "refused but kept values";
      return "";
    case SaveFileLoader::Verdict::kUsable:
      if (!decoded.refused.empty()) return "usable with refusals: " + decoded.refused.front();
      break;
    case SaveFileLoader::Verdict::kPartly:
      if (decoded.refused.empty()) return "partly usable without a refusal";
      break;
  }
  for (const auto& [key, value] : decoded.values) {
    if (!WellFormedUtf8(key)) return "kept a key that is not UTF-8";
    if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f)) {
      return "kept a float that is not finite: " + key;
    }
    if (const std::string* s = std::get_if<std::string>(&value); s && !WellFormedUtf8(*s)) {
      return "kept a text that is not UTF-8: " + key;
    }
  }
  StoredSettings::Decoded again;
  try {
    again = StoredSettings::Decode(StoredSettings::Encode(decoded.values));
  } catch (const std::exception& e) {
    return std::string("Decode of a written file threw: ") + e.what();
  }
  if (again.verdict != SaveFileLoader::Verdict::kUsable) {
    return "a written file does not read back cleanly: " +
           (again.refused.empty() ? again.why : again.refused.front());
  }
  if (again.values != decoded.values) return "a written file reads back other values";
  return "";
}

}  // namespace settingschecks
