#include "platform/text/BidiLevels.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RandomBidiLines.h"

namespace bidilevelstest {

struct Resolved {
  bool plain = false;
  std::vector<FriBidiLevel> levels;
  FriBidiParType direction = FRIBIDI_PAR_ON;
};

std::vector<FriBidiCharType> TypesOf(const std::u32string& text) {
  std::vector<FriBidiCharType> types(text.size());
  fribidi_get_bidi_types(reinterpret_cast<const FriBidiChar*>(text.data()),
                         static_cast<FriBidiStrIndex>(text.size()), types.data());
  return types;
}

Resolved Plain(platform::BidiLevels& bidi, const std::u32string& text) {
  const std::vector<FriBidiCharType> types = TypesOf(text);
  Resolved r;
  r.levels.assign(text.size(), -1);
  r.plain = bidi.ResolvePlain(reinterpret_cast<const FriBidiChar*>(text.data()), types.data(),
                              text.size(), r.direction, r.levels.data());
  return r;
}

Resolved General(const std::u32string& text) {
  std::vector<FriBidiCharType> types = TypesOf(text);
  std::vector<FriBidiBracketType> brackets(text.size());
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  fribidi_get_bracket_types(reinterpret_cast<const FriBidiChar*>(text.data()), n, types.data(),
                            brackets.data());
  Resolved r;
  r.levels.assign(text.size(), -1);
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &r.direction,
                                                r.levels.data()),
            0);
  return r;
}

std::string Hex(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) out += std::to_string(static_cast<unsigned>(c)) + " ";
  return out;
}

// Lines that exercise one weak or neutral rule each, then thousands of random ones: every line
// the plain resolver takes gets FriBidi's levels and paragraph direction, and one scratch buffer
// serves them all.
TEST(BidiLevels, PlainLinesGetFriBidisLevelsAndDirection) {
  const std::u32string fixed[] = {
      U"",
      U"   ",
      U"\u0628\u064E1",           // a mark after an Arabic letter: the number is Arabic
      U"\u064E\u0628",            // a mark at the start takes the paragraph's side
      U"1,2 1,\u0661 1+2 1++2",   // single separators between numbers, and not single
      U"\u0628 $$12%% 3 \u05D0",  // terminators beside European numbers
      U"a 12 \u0628 34 b",        // numbers after a left-to-right letter
      U"\u0628 ! a ! \u0628",     // neutrals between sides of differing directions
      U"12 \u0661\u0662, 3",      // no strong letter: left to right, neutral direction kept
      U"\u0645\u0631\u062D\u0628\u0627 Tank 42 \u0645\u0631   ",  // white space at the end
      U"\u200F1 2\u200E",                                         // marks as strong letters
  };
  platform::BidiLevels bidi;
  for (const std::u32string& text : fixed) {
    SCOPED_TRACE(Hex(text));
    const Resolved plain = Plain(bidi, text);
    ASSERT_TRUE(plain.plain);
    const Resolved general = General(text);
    EXPECT_EQ(plain.levels, general.levels);
    EXPECT_EQ(plain.direction, general.direction);
  }
  bidilines::RandomBidiLines lines(24);
  int plainLines = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::u32string text = lines.Next();
    const Resolved plain = Plain(bidi, text);
    if (!plain.plain) continue;
    ++plainLines;
    const Resolved general = General(text);
    ASSERT_EQ(plain.levels, general.levels) << Hex(text);
    ASSERT_EQ(plain.direction, general.direction) << Hex(text);
  }
  // Most random lines hold none of the rare characters; the comparison must have seen them.
  EXPECT_GT(plainLines, 10000);
}

// Whatever the plain rules do not cover is refused untouched, for the general routine.
TEST(BidiLevels, RefusesLinesThatNeedTheGeneralRoutine) {
  const std::u32string refused[] = {
      U"\u0628 (a) \u0628", U"a [\u0628]", U"a\tb",     U"\u202Ba\u202C",
      U"a\u2067b\u2069",    U"a\u200Bb",   U"a\u2029b", U"\uFEFF\u0628",
  };
  platform::BidiLevels bidi;
  for (const std::u32string& text : refused) {
    SCOPED_TRACE(Hex(text));
    const Resolved plain = Plain(bidi, text);
    EXPECT_FALSE(plain.plain);
    EXPECT_EQ(plain.levels, std::vector<FriBidiLevel>(text.size(), -1));
    EXPECT_EQ(plain.direction, FRIBIDI_PAR_ON);
  }
}

}  // namespace bidilevelstest
