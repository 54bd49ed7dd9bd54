#include "platform/text/ArabicFixer.h"

#include <fribidi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "RandomBidiLines.h"
#include "platform/text/Utf8.h"

namespace {

using platform::ArabicFixer;
using platform::Utf8;

// Code points as "U+XXXX" words, so a mismatch shows which letter form is wrong.
std::string CodePoints(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X ", static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

std::string Shaped(std::u32string_view logical, bool showTashkeel = true,
                   bool useHinduNumbers = false) {
  return CodePoints(
      Utf8::Decode(ArabicFixer::Fix(Utf8::Encode(logical), showTashkeel, useHinduNumbers)));
}

struct ShapeCase {
  const char* name;
  std::u32string logical;
  std::u32string visual;
};

class ArabicFixerWords : public testing::TestWithParam<ShapeCase> {};

TEST_P(ArabicFixerWords, JoinsIntoPresentationFormsInVisualOrder) {
  EXPECT_EQ(Shaped(GetParam().logical), CodePoints(GetParam().visual)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Letters, ArabicFixerWords,
    testing::Values(
        // kaf initial, teh medial, beh final
        ShapeCase{"ktb", U"\u0643\u062A\u0628", U"\uFE90\uFE98\uFEDB"},
        // meem initial, hah medial, meem medial, dal final
        ShapeCase{"muhammad", U"\u0645\u062D\u0645\u062F", U"\uFEAA\uFEE4\uFEA4\uFEE3"},
        // dal and alef never join to the next letter, so everything stays isolated
        ShapeCase{"dar", U"\u062F\u0627\u0631", U"\uFEAD\uFE8D\uFEA9"},
        ShapeCase{"single beh", U"\u0628", U"\uFE8F"},
        // Persian peh initial, dal final, reh isolated
        ShapeCase{"pedar", U"\u067E\u062F\u0631", U"\uFEAD\uFEAA\uFB58"},
        // two words: each joins on its own, the words swap places
        ShapeCase{"two words", U"\u0628\u0628 \u062A\u062A", U"\uFE96\uFE97 \uFE90\uFE91"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

INSTANTIATE_TEST_SUITE_P(
    LamAlef, ArabicFixerWords,
    testing::Values(ShapeCase{"la", U"\u0644\u0627", U"\uFEFB"},
                    ShapeCase{"la after kaf", U"\u0643\u0644\u0627", U"\uFEFC\uFEDB"},
                    // seen initial, lam-alef final, meem isolated
                    ShapeCase{"salam", U"\u0633\u0644\u0627\u0645", U"\uFEE1\uFEFC\uFEB3"},
                    ShapeCase{"la hamza above", U"\u0644\u0623", U"\uFEF7"},
                    ShapeCase{"la hamza below", U"\u0644\u0625", U"\uFEF9"},
                    ShapeCase{"la madda", U"\u0644\u0622", U"\uFEF5"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

TEST(ArabicFixerMixed, LatinAndNumbersKeepTheirOrderInsideArabic) {
  // "I have 25 books": the number stays "25", and the Arabic words swap around it.
  const std::u32string logical = U"\u0639\u0646\u062F\u064A 25 \u0643\u062A\u0627\u0628";
  const std::u32string books = U"\uFE8F\uFE8E\uFE98\uFEDB";
  const std::u32string iHave = U"\uFEF1\uFEAA\uFEE8\uFECB";
  EXPECT_EQ(Shaped(logical), CodePoints(books + U" 25 " + iHave));
  EXPECT_EQ(Shaped(logical, true, true), CodePoints(books + U" \u0662\u0665 " + iHave));

  // An Arabic line with a Latin word and a number after it: "World 123" reads left to right
  // at the left end.
  EXPECT_EQ(Shaped(U"\u0645\u0631\u062D\u0628\u0627 World 123"),
            CodePoints(U"World 123 \uFE8E\uFE92\uFEA3\uFEAE\uFEE3"));
}

TEST(ArabicFixerMixed, LineStartingInLatinKeepsLeftToRightBase) {
  EXPECT_EQ(Shaped(U"Score: \u0646\u0642\u0627\u0637"),
            CodePoints(U"Score: \uFEC1\uFE8E\uFED8\uFEE7"));
}

TEST(ArabicFixerMixed, BracketsAreMirroredInRightToLeftText) {
  // The opening bracket ends up at the right edge, drawn as ')' so it faces the text.
  EXPECT_EQ(Shaped(U"(\u0646\u0635)"), CodePoints(U"(\uFEBA\uFEE7)"));
}

TEST(ArabicFixerMixed, TextWithoutArabicIsUnchanged) {
  for (const char* text : {"", "Hello, World (1)!", "New Mail Received", "  spaced  "}) {
    EXPECT_EQ(ArabicFixer::Fix(text, true, false), text);
  }
}

TEST(ArabicFixerLines, EachLineIsOrderedOnItsOwn) {
  const std::u32string ktb = U"\u0643\u062A\u0628";
  const std::u32string ktbVisual = U"\uFE90\uFE98\uFEDB";
  const std::u32string ilm = U"\u0639\u0644\u0645";
  const std::u32string ilmVisual = U"\uFEE2\uFEE0\uFECB";
  // Lines keep their order: reversing the whole text would swap them.
  EXPECT_EQ(Shaped(ktb + U"\n" + ilm), CodePoints(ktbVisual + U"\n" + ilmVisual));
  // Letters never join across a line break.
  EXPECT_EQ(Shaped(U"\u0628\n\u0628"), CodePoints(U"\uFE8F\n\uFE8F"));
  // A left-to-right line keeps its own direction next to an Arabic one.
  EXPECT_EQ(Shaped(U"Hello\n" + ktb + U"\n"), CodePoints(U"Hello\n" + ktbVisual + U"\n"));
  // A carriage return before the line feed stays at the end of its line.
  EXPECT_EQ(Shaped(ktb + U"\r\n" + ilm + U"\r"),
            CodePoints(ktbVisual + U"\r\n" + ilmVisual + U"\r"));
  EXPECT_EQ(ArabicFixer::Fix("\n\n", true, false), "\n\n");
}

TEST(ArabicFixerTashkeel, MarksAreKeptAfterTheirLetterOrDropped) {
  // bismi: beh+kasra, seen+sukun, meem+kasra. The marks do not break the joining.
  const std::u32string bismi = U"\u0628\u0650\u0633\u0652\u0645\u0650";
  EXPECT_EQ(Shaped(bismi, true), CodePoints(U"\uFEE2\u0650\uFEB4\u0652\uFE91\u0650"));
  EXPECT_EQ(Shaped(bismi, false), CodePoints(U"\uFEE2\uFEB4\uFE91"));
  // shadda, tanwin and superscript alef go too
  EXPECT_EQ(Shaped(U"\u0628\u0651\u064B\u0670", false), CodePoints(U"\uFE8F"));
}

TEST(ArabicFixerDigits, HinduNumbersOnRequest) {
  EXPECT_EQ(Shaped(U"0123456789", true, true),
            CodePoints(U"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669"));
  EXPECT_EQ(Shaped(U"0123456789", true, false), CodePoints(U"0123456789"));
  EXPECT_EQ(Shaped(U"Level 10", true, true), CodePoints(U"Level \u0661\u0660"));
}

TEST(ArabicFixerControls, BidiMarksAndLigatureFillersDoNotReachTheOutput) {
  EXPECT_EQ(Shaped(U"\u200F\u0644\u0627\u200E"), CodePoints(U"\uFEFB"));
  EXPECT_EQ(Shaped(U"\u202B\u0628\u202C"), CodePoints(U"\uFE8F"));
}

TEST(ArabicFixerInput, IllFormedUtf8BecomesReplacementCharacters) {
  const std::string inputs[] = {
      std::string("\xFF\xD8\xA8", 3),        // stray byte, then beh
      std::string("\xD8", 1),                // cut-short Arabic letter
      std::string("\xE0\x80\xAF", 3),        // overlong slash
      std::string("\xED\xA0\x80", 3),        // surrogate
      std::string("\xF4\x90\x80\x80", 4),    // above U+10FFFF
      std::string("\xD8\xA8\xC0\n\x80", 5),  // broken bytes around a line break
      std::string("a\0b", 3),                // NUL stays a character
  };
  for (const std::string& input : inputs) {
    const std::string out = ArabicFixer::Fix(input, true, true);
    EXPECT_TRUE(Utf8::IsValid(out)) << CodePoints(Utf8::Decode(input));
  }
  EXPECT_EQ(Shaped(Utf8::Decode(std::string("\xFF\xD8\xA8", 3))), CodePoints(U"\uFE8F\uFFFD"));
  EXPECT_EQ(ArabicFixer::Fix(std::string("\xE0\x80\xAF", 3), true, false),
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// FriBidi's whole sequence on one line, mirroring left to its shaping step; the fillers its
// ligatures leave are dropped, as the fixer drops them.
std::u32string FriBidiReference(std::u32string text) {
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  std::vector<FriBidiArabicProp> joining(text.size());
  auto* str = reinterpret_cast<FriBidiChar*>(text.data());
  fribidi_get_bidi_types(str, n, types.data());
  fribidi_get_bracket_types(str, n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  EXPECT_NE(fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction,
                                                levels.data()),
            0);
  fribidi_get_joining_types(str, n, joining.data());
  fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
  constexpr FriBidiFlags kFlags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  fribidi_shape(kFlags, levels.data(), n, joining.data(), str);
  EXPECT_NE(
      fribidi_reorder_line(kFlags, types.data(), n, 0, direction, levels.data(), str, nullptr), 0);
  std::erase(text, FRIBIDI_CHAR_FILL);
  return text;
}

// One fixer shapes a run of texts, long and short, with and without marks and digits, in any
// order: what it kept from the texts before never shows in the next one, and each answer is
// FriBidi's (brackets and other mirrored signs at every level included).
TEST(ArabicFixerReuse, AFixerKeptBetweenTextsShapesEachAsFriBidiDoes) {
  const std::u32string texts[] = {
      U"\u0645\u0631\u062D\u0628\u0627 [Tank 42] \u0645\u0631\u062D\u0628\u0627 <\u0628> {x}",
      U"\u0628",
      U"(\u0646\u0635) and (latin) \u00AB\u0628\u00BB 3 < 4",
      U"Hello (World) \u0628\u0650\u0633\u0652\u0645\u0650 \u2039a\u203A",
      U"",
      U"\u0644\u0627 \u0644\u0623 \u0644\u0625 \u0644\u0622 \u2264\u2265 \u2208 \u0661\u0662",
      U"\u0643\u062A\u0628 12",
  };
  platform::ArabicFixer fixer;
  std::string out;
  for (int round = 0; round < 2; ++round) {
    for (const std::u32string& text : texts) {
      SCOPED_TRACE(CodePoints(text));
      fixer.Shape(Utf8::Encode(text), true, false, out);
      EXPECT_EQ(CodePoints(Utf8::Decode(out)),
                text.empty() ? "" : CodePoints(FriBidiReference(text)));
      EXPECT_EQ(out, ArabicFixer::Fix(Utf8::Encode(text), true, false));
      fixer.Shape(Utf8::Encode(text), false, true, out);
      EXPECT_EQ(out, ArabicFixer::Fix(Utf8::Encode(text), false, true));
    }
  }
}

// Random lines of every bidi type, most of them resolved by the fixer's own plain rules and the
// rest by FriBidi's general routine: each comes out as FriBidi's whole sequence gives it, less
// the bidi marks the fixer drops.
TEST(ArabicFixerReuse, RandomLinesComeOutAsFriBidisSequenceGivesThem) {
  bidilines::RandomBidiLines lines(7);
  platform::ArabicFixer fixer;
  std::string out;
  for (int i = 0; i < 5000; ++i) {
    const std::u32string text = lines.Next();
    if (text.empty()) continue;
    std::u32string expected = FriBidiReference(text);
    std::erase_if(expected, [](char32_t c) {
      return c == 0x061C || (c >= 0x200C && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
             (c >= 0x2066 && c <= 0x2069);
    });
    fixer.Shape(Utf8::Encode(text), true, false, out);
    ASSERT_EQ(CodePoints(Utf8::Decode(out)), CodePoints(expected)) << CodePoints(text);
  }
}

}  // namespace
