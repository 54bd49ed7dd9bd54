/*
 * Pins down how text is cut into lines, how its direction is judged and how columns are mirrored,
 * without loading a font. The line breaker takes its width measure as a function, and the tests
 * pass one that counts code points, so every expected line can be checked by counting letters and
 * spaces. Right-to-left text is given in visual order, with the first word read at the right end
 * of the string.
 */
#include "app/window/TextLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/ArabicFixer.h"
#include "platform/text/Utf8.h"

namespace {

using app::TextLayout;
using ::testing::ElementsAre;

// One unit per code point: line widths are then counts the cases can state.
float CodePoints(std::string_view s) {
  return static_cast<float>(platform::Utf8::Decode(s).size());
}

struct BreakCase {
  const char* name;
  std::string text;
  float width;
  bool wrap;
  bool rightToLeft;
  std::vector<std::string> lines;
};

// With width 5, "aa bb" measures 2 + 1 + 2 = 5 and still fits, so the limit is inclusive. Right to
// left, "dd cc bb aa" is filled from its right end: "bb aa" becomes the first line and "dd cc" the
// second, and the words inside a line keep their visual order. With three words the short line
// therefore holds the leftmost one.
TEST(TextLayoutTest, BreaksLinesInReadingOrder) {
  const std::vector<BreakCase> cases = {
      {"short line stays whole", "ab cd", 10, true, false, {"ab cd"}},
      {"left to right gives its last words away",
       "aa bb cc dd",
       5,
       true,
       false,
       {"aa bb", "cc dd"}},
      {"right to left gives its leftmost words away",
       "dd cc bb aa",
       5,
       true,
       true,
       {"bb aa", "dd cc"}},
      {"odd word count, right to left", "cc bb aa", 5, true, true, {"bb aa", "cc"}},
      {"no wrap keeps a long line", "aa bb cc", 3, false, false, {"aa bb cc"}},
      {"line feeds break, carriage returns go", "aa\r\nbb", 10, true, false, {"aa", "bb"}},
      {"word wider than the width keeps its own line",
       "a longword b",
       4,
       true,
       false,
       {"a", "longword", "b"}},
      {"wide word, right to left", "b longword a", 4, true, true, {"a", "longword", "b"}},
      {"each paragraph wraps on its own",
       "dd cc bb\nff ee",
       5,
       true,
       true,
       {"cc bb", "dd", "ff ee"}},
      {"empty text is one empty line", "", 5, true, false, {""}},
  };
  for (const BreakCase& c : cases) {
    EXPECT_EQ(TextLayout::BreakLines(c.text, c.width, c.wrap, c.rightToLeft, CodePoints), c.lines)
        << c.name;
  }
}

TEST(TextLayoutTest, ShapedArabicWrapsIntoLinesReadFromTheRight) {
  // Logical "one two three four" in Arabic: shaped, the first word sits at the right end.
  const std::string logical = "واحد اثنان ثلاثة أربعة";
  const std::string visual = platform::ArabicFixer::Fix(logical, true, false);
  ASSERT_TRUE(TextLayout::IsRightToLeft(visual));
  // Before shaping, the two halves count 10 and 11 code points, so a width of 11 takes two words
  // but not a third.
  const auto lines = TextLayout::BreakLines(visual, 11, true, true, CodePoints);
  // Each line is the visual form of its logical half: "one two" first, then "three four".
  EXPECT_THAT(lines, ElementsAre(platform::ArabicFixer::Fix("واحد اثنان", true, false),
                                 platform::ArabicFixer::Fix("ثلاثة أربعة", true, false)));
}

TEST(TextLayoutTest, DirectionAndColumn) {
  const struct {
    std::string text;
    bool rightToLeft;
  } directions[] = {
      {"Play", false},
      {"", false},
      {"123 ()", false},
      {"Français", false},
      {"مرحبا", true},                     // base letters
      {"\xEF\xBB\xB7\xEF\xBB\xA3", true},  // presentation forms B
      {"\xEF\xAD\x90", true},              // presentation forms A
      {"Cash: \xD9\xA1\xD9\xA2", false},   // Eastern digits are not letters
      {"שלום", true},                      // Hebrew
      {"Reward: 380 \xD8\xAC\xD8\xA7\xD8\xA6\xD8\xB2\xD8\xA9", true},
  };
  // One Arabic or Hebrew letter is enough, even after Latin text, as in the "Reward" case; digits
  // and brackets decide nothing, and empty text counts as left to right.
  for (const auto& d : directions)
    EXPECT_EQ(TextLayout::IsRightToLeft(d.text), d.rightToLeft) << d.text;

  // Right to left swaps columns 0 and 2 and leaves 1 in the middle; left to right changes nothing.
  EXPECT_EQ(TextLayout::Column(0, true), 2);
  EXPECT_EQ(TextLayout::Column(1, true), 1);
  EXPECT_EQ(TextLayout::Column(2, true), 2);
  EXPECT_EQ(TextLayout::Column(0, false), 0);
  EXPECT_EQ(TextLayout::Column(2, false), 2);
}

}  // namespace
