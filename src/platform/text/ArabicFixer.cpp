#include "platform/text/ArabicFixer.h"

#include <fribidi.h>

#include <limits>
#include <type_traits>
#include <vector>

#include "platform/text/Utf8.h"

namespace platform {

namespace {

// The header keeps FriBidi out of its includes; its buffers hold FriBidi's own types.
static_assert(std::is_same_v<FriBidiChar, std::uint32_t>);
static_assert(std::is_same_v<FriBidiCharType, std::uint32_t>);
static_assert(std::is_same_v<FriBidiBracketType, std::uint32_t>);
static_assert(std::is_same_v<FriBidiLevel, signed char>);
static_assert(std::is_same_v<FriBidiArabicProp, std::uint8_t>);

constexpr FriBidiFlags kShapeFlags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;

bool InRange(char32_t c, char32_t low, char32_t high) {
  return c >= low && c <= high;
}

// Formatting characters that only steer ordering or joining. Once the line is ordered and shaped
// they have done their job, and most fonts would draw them as boxes.
bool IsSpentControl(char32_t c) {
  // Below the first of them lies most text; the shaped letters lie between the ranges.
  if (c < 0x061C) return false;
  return c == 0x061C || InRange(c, 0x200C, 0x200F) || InRange(c, 0x202A, 0x202E) ||
         InRange(c, 0x2066, 0x2069) || c == FRIBIDI_CHAR_FILL;
}

}  // namespace

bool ArabicFixer::IsTashkeel(char32_t c) {
  return InRange(c, 0x0610, 0x061A) || InRange(c, 0x064B, 0x065F) || c == 0x0670 ||
         InRange(c, 0x06D6, 0x06DC) || InRange(c, 0x06DF, 0x06E4) || InRange(c, 0x06E7, 0x06E8) ||
         InRange(c, 0x06EA, 0x06ED) || InRange(c, 0x08D3, 0x08E1) || InRange(c, 0x08E3, 0x08FF);
}

std::string ArabicFixer::Fix(std::string_view text, bool showTashkeel, bool useHinduNumbers) {
  std::string out;
  ArabicFixer().Shape(text, showTashkeel, useHinduNumbers, out);
  return out;
}

void ArabicFixer::Shape(std::string_view text, bool showTashkeel, bool useHinduNumbers,
                        std::string& out) {
  out.clear();
  // Shaped Arabic letters take as many bytes as the letters they replace; a ligature fewer.
  out.reserve(text.size() + 8);
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? text.npos : end - start);
    const bool carriageReturn = !line.empty() && line.back() == '\r';
    if (carriageReturn) line.remove_suffix(1);
    ShapeLine(line, showTashkeel, useHinduNumbers, out);
    if (carriageReturn) out.push_back('\r');
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
}

void ArabicFixer::AppendText(std::string& out, bool dropSpent) const {
  // Written through a pointer into room made for the longest encoding, then trimmed: a byte at
  // a time through the string would check its capacity for every byte.
  const std::size_t start = out.size();
  out.resize(start + text_.size() * 4);
  char* w = out.data() + start;
  for (FriBidiChar c : text_) {
    if (dropSpent && IsSpentControl(static_cast<char32_t>(c))) continue;
    if (c > 0x10FFFF || InRange(c, 0xD800, 0xDFFF)) c = Utf8::kReplacement;
    if (c < 0x80) {
      *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *w++ = static_cast<char>(0xC0 | (c >> 6));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      *w++ = static_cast<char>(0xE0 | (c >> 12));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *w++ = static_cast<char>(0xF0 | (c >> 18));
      *w++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

// Shapes and orders one line (no line feed inside) and appends it to `out`.
void ArabicFixer::ShapeLine(std::string_view line, bool showTashkeel, bool useHinduNumbers,
                            std::string& out) {
  // At most one code point per byte: decoded straight into room for that many.
  text_.resize(line.size());
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < line.size()) {
    char32_t c = static_cast<unsigned char>(line[pos]);
    if (c < 0x80) {
      ++pos;
    } else if (InRange(c, 0xC2, 0xDF) && pos + 1 < line.size() &&
               (static_cast<unsigned char>(line[pos + 1]) & 0xC0) == 0x80) {
      // Two-byte sequences (all of the Arabic block) are always well formed with these bytes.
      c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(line[pos + 1]) & 0x3F);
      pos += 2;
      if (!showTashkeel && IsTashkeel(c)) continue;
    } else {
      bool valid = false;
      pos += Utf8::DecodeOne(line, pos, c, valid);
      if (!showTashkeel && IsTashkeel(c)) continue;
    }
    if (useHinduNumbers && InRange(c, U'0', U'9')) c = 0x0660 + (c - U'0');
    text_[count++] = static_cast<FriBidiChar>(c);
  }
  text_.resize(count);
  if (text_.empty()) return;
  if (text_.size() > static_cast<std::size_t>(std::numeric_limits<FriBidiStrIndex>::max())) {
    AppendText(out, false);
    return;
  }

  const std::size_t n = text_.size();
  const auto length = static_cast<FriBidiStrIndex>(n);
  // Every element is written before it is read; resizing only grows the buffers.
  types_.resize(n);
  levels_.resize(n);
  joining_.resize(n);

  fribidi_get_bidi_types(text_.data(), length, types_.data());
  FriBidiParType baseDirection = FRIBIDI_PAR_ON;
  // Most lines need none of the general routine's machinery (embeddings, isolates, brackets),
  // and their levels come from a few passes over the types; the rest go to FriBidi.
  if (!bidi_.ResolvePlain(text_.data(), types_.data(), n, baseDirection, levels_.data())) {
    brackets_.resize(n);
    fribidi_get_bracket_types(text_.data(), length, types_.data(), brackets_.data());
    if (fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), length, &baseDirection,
                                            levels_.data()) == 0) {
      AppendText(out, false);
      return;
    }
  }

  // Joining and shaping work on the logical order, before the line is reordered.
  fribidi_get_joining_types(text_.data(), length, joining_.data());
  fribidi_join_arabic(types_.data(), length, levels_.data(), joining_.data());
  fribidi_shape(kShapeFlags & ~FRIBIDI_FLAG_SHAPE_MIRRORING, levels_.data(), length,
                joining_.data(), text_.data());
  // Mirroring as FriBidi's shaping does it (every character at a right-to-left level that has a
  // mirror), asking only the neutrals: every mirrored character is one, and the letters need not
  // be looked up.
  for (std::size_t i = 0; i < n; ++i) {
    FriBidiChar mirrored = 0;
    if (types_[i] == FRIBIDI_TYPE_ON && FRIBIDI_LEVEL_IS_RTL(levels_[i]) &&
        fribidi_get_mirror_char(text_[i], &mirrored))
      text_[i] = mirrored;
  }

  if (fribidi_reorder_line(kShapeFlags, types_.data(), length, 0, baseDirection, levels_.data(),
                           text_.data(), nullptr) == 0) {
    AppendText(out, false);
    return;
  }
  // A ligature leaves a filler in the place of its second letter; it is dropped with the spent
  // controls.
  AppendText(out, true);
}

}  // namespace platform
