/*
 * Converts between UTF-8 bytes and code points around one strict decoder. DecodeOne judges the
 * sequence at a position and returns how far to move; Decode, IsValid and Repair walk their input
 * by adding that count. Append does the encoding, for Encode and for the replacements Repair
 * writes. No state is kept between calls: the position lives in the caller's loop.
 */
#include "platform/text/Utf8.h"

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

std::size_t Utf8::DecodeOne(std::string_view bytes, std::size_t pos, char32_t& codePoint,
                            bool& valid) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  if (lead < 0x80) {
    codePoint = lead;
    valid = true;
    return 1;
  }

  // The allowed range of the second byte depends on the lead byte; this is what rules out
  // overlong forms, surrogates and values above U+10FFFF.
  std::size_t length = 0;
  unsigned char secondLow = 0x80;
  unsigned char secondHigh = 0xBF;
  char32_t value = 0;
  if (InRange(lead, 0xC2, 0xDF)) {
    length = 2;
    value = lead & 0x1F;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    length = 3;
    value = lead & 0x0F;
    // E0 followed by 80 to 9F would give a value below 0x800, which fits two bytes; ED followed by
    // A0 or more would reach the surrogates at 0xD800.
    if (lead == 0xE0) secondLow = 0xA0;
    if (lead == 0xED) secondHigh = 0x9F;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) secondLow = 0x90;
    if (lead == 0xF4) secondHigh = 0x8F;
  } else {
    codePoint = kReplacement;
    valid = false;
    return 1;
  }

  std::size_t used = 1;
  for (; used < length; ++used) {
    if (pos + used >= bytes.size()) break;
    const auto next = static_cast<unsigned char>(bytes[pos + used]);
    const bool ok = used == 1 ? InRange(next, secondLow, secondHigh) : InRange(next, 0x80, 0xBF);
    // The byte that does not fit is left out of `used`, so the next call starts on it: E2 82 41
    // gives one U+FFFD for two bytes, then the letter A.
    if (!ok) break;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  if (used < length) {
    codePoint = kReplacement;
    valid = false;
    return used;
  }
  codePoint = value;
  valid = true;
  return length;
}

void Utf8::Append(char32_t codePoint, std::string& out) {
  if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    codePoint = kReplacement;
  }
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

std::u32string Utf8::Decode(std::string_view bytes) {
  std::u32string out;
  // A code point takes at least one byte, so this is always enough room.
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t codePoint = 0;
    bool valid = false;
    pos += DecodeOne(bytes, pos, codePoint, valid);
    out.push_back(codePoint);
  }
  return out;
}

std::string Utf8::Encode(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size() * 2);
  for (char32_t codePoint : codePoints) Append(codePoint, out);
  return out;
}

bool Utf8::IsValid(std::string_view bytes) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII, most of any table or text, eight bytes at a time.
    while (pos + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + pos, sizeof word);
      // The mask picks the top bit of all eight bytes, so byte order does not matter. `pos` stays
      // put here, and the code below steps up to the non-ASCII byte.
      if (word & 0x8080808080808080ULL) break;
      pos += 8;
    }
    // The inner loop can stop exactly at the end, where reading bytes[pos] would break DecodeOne's
    // precondition.
    if (pos >= bytes.size()) break;
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t codePoint = 0;
    bool valid = false;
    pos += DecodeOne(bytes, pos, codePoint, valid);
    if (!valid) return false;
  }
  return true;
}

std::string Utf8::Repair(std::string_view bytes, std::size_t* replaced) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t codePoint = 0;
    bool valid = false;
    const std::size_t used = DecodeOne(bytes, pos, codePoint, valid);
    if (valid) {
      out.append(bytes.substr(pos, used));
    } else {
      Append(kReplacement, out);
      // A U+FFFD already in the input is well formed, so it is copied and not counted.
      ++count;
    }
    pos += used;
  }
  if (replaced != nullptr) *replaced = count;
  return out;
}

}  // namespace platform
