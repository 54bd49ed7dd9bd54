#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/text/ArabicFixer.h"
#include "platform/text/Utf8.h"

namespace hardening {

// What the shaping routine must do with any bytes: well-formed UTF-8 out, the line feeds kept,
// never more characters than came in (shaping only joins letters and drops controls), the
// options honoured, and plain Latin lines left as they are. Returns the first broken promise,
// or "".
inline std::string CheckArabicFix(std::string_view text, bool showTashkeel, bool useHinduNumbers) {
  const std::string out = platform::ArabicFixer::Fix(text, showTashkeel, useHinduNumbers);
  if (!platform::Utf8::IsValid(out)) return "the output is not well-formed UTF-8";
  if (std::count(out.begin(), out.end(), '\n') != std::count(text.begin(), text.end(), '\n'))
    return "the line feeds moved or vanished";
  const std::u32string in32 = platform::Utf8::Decode(text);
  const std::u32string out32 = platform::Utf8::Decode(out);
  if (out32.size() > in32.size())
    return "the output has " + std::to_string(out32.size()) + " characters for " +
           std::to_string(in32.size()) + " in";
  for (char32_t c : out32) {
    if (!showTashkeel && platform::ArabicFixer::IsTashkeel(c))
      return "a diacritic survived with tashkeel off";
    if (useHinduNumbers && c >= U'0' && c <= U'9') return "a Western digit survived";
  }
  const bool plainLatin = std::all_of(text.begin(), text.end(), [](char c) {
    return c == '\n' || (c >= 0x20 && c <= 0x7E && !(c >= '0' && c <= '9'));
  });
  if (plainLatin && out != text) return "a plain Latin text was changed";
  return {};
}

// Every combination of the two options.
inline std::string CheckArabicFixAllOptions(std::string_view text) {
  for (bool tashkeel : {true, false}) {
    for (bool hindu : {true, false}) {
      if (std::string failure = CheckArabicFix(text, tashkeel, hindu); !failure.empty())
        return failure + (tashkeel ? " (tashkeel shown" : " (tashkeel dropped") +
               (hindu ? ", Eastern digits)" : ", Western digits)");
    }
  }
  return {};
}

}  // namespace hardening
