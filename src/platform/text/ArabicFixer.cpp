#include "platform/text/ArabicFixer.h"

#include <fribidi.h>

#include <limits>
#include <vector>

#include "platform/text/Utf8.h"

namespace platform {

namespace {

constexpr FriBidiFlags kShapeFlags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;

bool InRange(char32_t c, char32_t low, char32_t high) {
  return c >= low && c <= high;
}

// Formatting characters that only steer ordering or joining. Once the line is ordered and shaped
// they have done their job, and most fonts would draw them as boxes.
bool IsSpentControl(char32_t c) {
  return c == 0x061C || InRange(c, 0x200C, 0x200F) || InRange(c, 0x202A, 0x202E) ||
         InRange(c, 0x2066, 0x2069) || c == FRIBIDI_CHAR_FILL;
}

// Shapes and orders one line (no line feed inside) and appends it to `out`.
void FixLine(std::string_view line, bool showTashkeel, bool useHinduNumbers, std::string& out) {
  std::vector<FriBidiChar> text;
  text.reserve(line.size());
  std::size_t pos = 0;
  while (pos < line.size()) {
    char32_t c = 0;
    bool valid = false;
    pos += Utf8::DecodeOne(line, pos, c, valid);
    if (!showTashkeel && ArabicFixer::IsTashkeel(c)) continue;
    if (useHinduNumbers && InRange(c, U'0', U'9')) c = 0x0660 + (c - U'0');
    text.push_back(static_cast<FriBidiChar>(c));
  }

  auto appendLogical = [&] {
    for (FriBidiChar c : text) Utf8::Append(static_cast<char32_t>(c), out);
  };
  if (text.empty()) return;
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<FriBidiStrIndex>::max())) {
    appendLogical();
    return;
  }

  const auto length = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  std::vector<FriBidiArabicProp> joining(text.size());

  fribidi_get_bidi_types(text.data(), length, types.data());
  fribidi_get_bracket_types(text.data(), length, types.data(), brackets.data());
  FriBidiParType baseDirection = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &baseDirection,
                                          levels.data()) == 0) {
    appendLogical();
    return;
  }

  // Joining and shaping work on the logical order, before the line is reordered.
  fribidi_get_joining_types(text.data(), length, joining.data());
  fribidi_join_arabic(types.data(), length, levels.data(), joining.data());
  fribidi_shape(kShapeFlags, levels.data(), length, joining.data(), text.data());

  if (fribidi_reorder_line(kShapeFlags, types.data(), length, 0, baseDirection, levels.data(),
                           text.data(), nullptr) == 0) {
    appendLogical();
    return;
  }

  // A ligature leaves a filler in the place of its second letter; it is dropped with the spent
  // controls.
  for (FriBidiChar c : text) {
    if (IsSpentControl(static_cast<char32_t>(c))) continue;
    Utf8::Append(static_cast<char32_t>(c), out);
  }
}

}  // namespace

bool ArabicFixer::IsTashkeel(char32_t c) {
  return InRange(c, 0x0610, 0x061A) || InRange(c, 0x064B, 0x065F) || c == 0x0670 ||
         InRange(c, 0x06D6, 0x06DC) || InRange(c, 0x06DF, 0x06E4) || InRange(c, 0x06E7, 0x06E8) ||
         InRange(c, 0x06EA, 0x06ED) || InRange(c, 0x08D3, 0x08E1) || InRange(c, 0x08E3, 0x08FF);
}

std::string ArabicFixer::Fix(std::string_view text, bool showTashkeel, bool useHinduNumbers) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.remove_suffix(1);
    FixLine(line, showTashkeel, useHinduNumbers, out);
    if (carriageReturn) out.push_back('\r');
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

}  // namespace platform
