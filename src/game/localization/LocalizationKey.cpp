#include "game/localization/LocalizationKey.h"

#include <cstdint>
#include <cstring>

#include "platform/text/Utf8.h"

namespace game {

namespace {

bool InRange(char32_t c, char32_t low, char32_t high) {
  return c >= low && c <= high;
}

// In these blocks capitals and small letters alternate, capital first (`evenIsCapital`) or
// small first.
char32_t LowerPair(char32_t c, bool evenIsCapital) {
  const bool even = (c % 2) == 0;
  return even == evenIsCapital ? c + 1 : c;
}

char32_t LowerCodePoint(char32_t c) {
  if (c < 0x80) return InRange(c, U'A', U'Z') ? c + 0x20 : c;
  // Latin-1 Supplement (U+00D7 is the multiplication sign)
  if (InRange(c, 0x00C0, 0x00DE)) return c == 0x00D7 ? c : c + 0x20;
  // Latin Extended-A
  if (c == 0x0130) return U'i';
  if (c == 0x0178) return 0x00FF;
  if (InRange(c, 0x0100, 0x012F) || InRange(c, 0x0132, 0x0137) || InRange(c, 0x014A, 0x0177)) {
    return LowerPair(c, true);
  }
  if (InRange(c, 0x0139, 0x0148) || InRange(c, 0x0179, 0x017E)) return LowerPair(c, false);
  // Greek
  if (c == 0x0386) return 0x03AC;
  if (InRange(c, 0x0388, 0x038A)) return c + 0x25;
  if (c == 0x038C) return 0x03CC;
  if (InRange(c, 0x038E, 0x038F)) return c + 0x3F;
  if (InRange(c, 0x0391, 0x03A1) || InRange(c, 0x03A3, 0x03AB)) return c + 0x20;
  // Cyrillic
  if (InRange(c, 0x0400, 0x040F)) return c + 0x50;
  if (InRange(c, 0x0410, 0x042F)) return c + 0x20;
  if (InRange(c, 0x0460, 0x0481) || InRange(c, 0x048A, 0x04BF) || InRange(c, 0x04D0, 0x052F)) {
    return LowerPair(c, true);
  }
  if (c == 0x04C0) return 0x04CF;
  if (InRange(c, 0x04C1, 0x04CE)) return LowerPair(c, false);
  // Armenian
  if (InRange(c, 0x0531, 0x0556)) return c + 0x30;
  // Latin Extended Additional
  if (c == 0x1E9E) return 0x00DF;
  if (InRange(c, 0x1E00, 0x1E95) || InRange(c, 0x1EA0, 0x1EFF)) return LowerPair(c, true);
  // Full-width Latin
  if (InRange(c, 0xFF21, 0xFF3A)) return c + 0x20;
  return c;
}

}  // namespace

void LowerCaseKeyInto(std::string_view text, std::string& out) {
  // Written straight from `text` (no copy first): keys are nearly always ASCII, and that part is
  // lowered eight bytes at a time. In a word of ASCII bytes, adding 0x80 - 'A' sets a byte's top
  // bit from 'A' on and adding 0x80 - 'Z' - 1 from past 'Z' on (no byte carries into the next),
  // so the bytes that differ in the two sums are the capitals, and 0x20 lowers them.
  out.resize(text.size());
  const char* const from = text.data();
  char* const to = out.data();
  const std::size_t size = text.size();
  std::size_t pos = 0;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x80 * kOnes;
  auto lowerWord = [&](std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, from + at, sizeof word);
    if (word & kHigh) return false;
    const std::uint64_t fromA = word + (0x80 - 'A') * kOnes;
    const std::uint64_t pastZ = word + (0x80 - 'Z' - 1) * kOnes;
    word ^= ((fromA ^ pastZ) & kHigh) >> 2;
    std::memcpy(to + at, &word, sizeof word);
    return true;
  };
  while (pos + 8 <= size && lowerWord(pos)) pos += 8;
  // The last few bytes as the word that ends the key (it overlaps bytes already written, with
  // the same values).
  if (pos < size && pos + 8 > size && size >= 8 && lowerWord(size - 8)) pos = size;
  for (; pos < size; ++pos) {
    const auto byte = static_cast<unsigned char>(from[pos]);
    if (byte >= 0x80) break;
    to[pos] = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 0x20 : byte);
  }
  if (pos == size) return;

  // From the first non-ASCII byte on, decode, lower and encode again; lowering never changes
  // the meaning of ASCII bytes, so the rest can be rewritten after the prefix.
  out.resize(pos);
  while (pos < text.size()) {
    char32_t c = 0;
    bool valid = false;
    const std::size_t used = platform::Utf8::DecodeOne(text, pos, c, valid);
    if (valid) {
      platform::Utf8::Append(LowerCodePoint(c), out);
    } else {
      out.append(text.substr(pos, used));
    }
    pos += used;
  }
}

std::string LowerCaseKey(std::string_view text) {
  std::string out;
  LowerCaseKeyInto(text, out);
  return out;
}

}  // namespace game
