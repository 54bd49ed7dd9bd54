#include "platform/text/BidiLevels.h"

#include <fribidi.h>

#include <type_traits>

namespace platform {

namespace {

static_assert(std::is_same_v<FriBidiChar, std::uint32_t>);
static_assert(std::is_same_v<FriBidiCharType, std::uint32_t>);
static_assert(std::is_same_v<FriBidiLevel, signed char>);

// The types the rules below handle. Right-to-left, European and Arabic numbers are one side of
// the neutral rules, left-to-right the other.
enum Type : std::uint8_t { L, R, AL, EN, AN, ES, ET, CS, NSM, WS, ON, kUnsupported };

Type Classify(FriBidiCharType type) {
  switch (type) {
    case FRIBIDI_TYPE_LTR:
      return L;
    case FRIBIDI_TYPE_RTL:
      return R;
    case FRIBIDI_TYPE_AL:
      return AL;
    case FRIBIDI_TYPE_EN:
      return EN;
    case FRIBIDI_TYPE_AN:
      return AN;
    case FRIBIDI_TYPE_ES:
      return ES;
    case FRIBIDI_TYPE_ET:
      return ET;
    case FRIBIDI_TYPE_CS:
      return CS;
    case FRIBIDI_TYPE_NSM:
      return NSM;
    case FRIBIDI_TYPE_WS:
      return WS;
    case FRIBIDI_TYPE_ON:
      return ON;
    default:
      return kUnsupported;
  }
}

// The direction a resolved type gives the neutrals beside it.
Type NeutralSide(std::uint8_t type) {
  return type == L ? L : R;
}

}  // namespace

bool BidiLevels::ResolvePlain(const std::uint32_t* text, const std::uint32_t* types, std::size_t n,
                              std::uint32_t& baseDirection, signed char* levels) {
  if (baseDirection != FRIBIDI_PAR_ON) return false;
  work_.resize(n);
  std::uint8_t* t = work_.data();
  // The paragraph takes the direction of its first strong letter (rules P2 and P3); a line
  // without one is left to right and keeps the neutral direction, as FriBidi leaves it.
  int firstStrong = -1;
  for (std::size_t i = 0; i < n; ++i) {
    const Type type = Classify(types[i]);
    if (type == kUnsupported) return false;
    if (type == ON && fribidi_get_bracket(text[i]) != FRIBIDI_NO_BRACKET) return false;
    if (firstStrong < 0 && (type == L || type == R || type == AL)) firstStrong = type;
    t[i] = type;
  }
  const signed char base = firstStrong == R || firstStrong == AL ? 1 : 0;
  const std::uint8_t edge = base ? R : L;  // start and end of the only run

  // W1 to W3: marks take the type before them, European numbers after Arabic letters become
  // Arabic numbers, Arabic letters become right to left.
  // A mark after an Arabic letter is an Arabic letter for W2, so the type before W3 is kept.
  std::uint8_t lastStrong = edge;
  std::uint8_t previous = edge;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t& type = t[i];
    if (type == NSM) type = previous;
    previous = type;
    if (type == L || type == R) {
      lastStrong = type;
    } else if (type == AL) {
      lastStrong = AL;
      type = R;
    } else if (type == EN && lastStrong == AL) {
      type = AN;
    }
  }
  // W4: a single separator between two numbers of the same kind joins them (a European
  // separator only European numbers). Two separators side by side never change, so the pass
  // can write as it goes.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const std::uint8_t before = t[i - 1];
    if (before != t[i + 1]) continue;
    if ((t[i] == ES && before == EN) || (t[i] == CS && (before == EN || before == AN)))
      t[i] = before;
  }
  // W5: terminators next to a European number become part of it; W6: the separators and
  // terminators left become neutrals.
  for (std::size_t i = 0; i < n;) {
    if (t[i] != ET) {
      if (t[i] == ES || t[i] == CS) t[i] = ON;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && t[end] == ET) ++end;
    const std::uint8_t to = (i > 0 && t[i - 1] == EN) || (end < n && t[end] == EN) ? EN : ON;
    for (; i < end; ++i) t[i] = to;
  }
  // W7: European numbers in left-to-right context take that direction.
  lastStrong = edge;
  for (std::size_t i = 0; i < n; ++i) {
    if (t[i] == L || t[i] == R)
      lastStrong = t[i];
    else if (t[i] == EN && lastStrong == L)
      t[i] = L;
  }
  // N1 and N2: a run of neutrals between two sides of one direction takes it, any other the
  // paragraph's.
  for (std::size_t i = 0; i < n;) {
    if (t[i] != WS && t[i] != ON) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < n && (t[end] == WS || t[end] == ON)) ++end;
    const std::uint8_t before = i > 0 ? std::uint8_t{NeutralSide(t[i - 1])} : edge;
    const std::uint8_t after = end < n ? std::uint8_t{NeutralSide(t[end])} : edge;
    const std::uint8_t to = before == after ? before : edge;
    for (; i < end; ++i) t[i] = to;
  }
  // I1 and I2: the implicit levels.
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t type = t[i];
    signed char level = base;
    if (base == 0)
      level += type == R ? 1 : type == L ? 0 : 2;
    else
      level += type == R ? 0 : 1;
    levels[i] = level;
  }
  // L1: white space at the end of the line goes back to the paragraph's level.
  for (std::size_t i = n; i > 0 && types[i - 1] == FRIBIDI_TYPE_WS; --i) levels[i - 1] = base;

  if (firstStrong >= 0) baseDirection = base ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  return true;
}

}  // namespace platform
