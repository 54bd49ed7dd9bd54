/*
 * Turns the bundled table's path under the assets root into a file URL, or an empty text when
 * there is no root or no absolute path.
 */
#include "game/localization/LanguageTableAddress.h"

#include <filesystem>
#include <system_error>

#include "engine/core/Engine.h"

namespace game {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string FileUrl(std::string_view absolutePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  url.reserve(url.size() + absolutePath.size());
  for (char ch : absolutePath) {
    // A plain char may be negative from 0x80 up; unsigned keeps c >> 4 within 0 to 15, a valid
    // kHex index.
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c) || c == '/') {
      url.push_back(ch);
    } else {
      // A space (0x20) becomes %20, and a two-byte C3 A9 becomes %C3%A9.
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 0x0F]);
    }
  }
  return url;
}

std::string BundledLanguageTableUrl(const engine::Engine& engine) {
  if (engine.assetsRoot().empty()) return {};
  std::error_code error;
  // The error_code overload reports failure through error instead of throwing.
  std::filesystem::path path = std::filesystem::absolute(
      std::filesystem::path(engine.assetsRoot()) / kBundledLanguageTable, error);
  if (error) return {};
  return FileUrl(path.lexically_normal().string());
}

}  // namespace game
