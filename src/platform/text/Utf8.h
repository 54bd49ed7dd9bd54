#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 decoding and encoding that never fails: every ill-formed sequence (stray continuation
// bytes, overlong forms, surrogates, values above U+10FFFF, sequences cut short) reads as one
// U+FFFD per maximal ill-formed subpart, the way browsers and ICU count them.
class Utf8 {
 public:
  static constexpr char32_t kReplacement = U'\uFFFD';

  // Decodes the code point at `pos` (which must be below bytes.size()) into `codePoint` and
  // returns the number of bytes it took (at least 1). `valid` tells whether it was well formed.
  static std::size_t DecodeOne(std::string_view bytes, std::size_t pos, char32_t& codePoint,
                               bool& valid);

  // Appends the encoding of `codePoint`; surrogates and out-of-range values become U+FFFD.
  static void Append(char32_t codePoint, std::string& out);

  static std::u32string Decode(std::string_view bytes);
  static std::string Encode(std::u32string_view codePoints);

  static bool IsValid(std::string_view bytes);
  // Copies `bytes`, replacing ill-formed sequences by U+FFFD. `replaced` (optional) receives the
  // number of replacements made.
  static std::string Repair(std::string_view bytes, std::size_t* replaced = nullptr);
};

}  // namespace platform
