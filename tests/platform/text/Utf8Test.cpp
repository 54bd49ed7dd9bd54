/*
 * Checks UTF-8 decoding, validation, repair and encoding against fixed byte sequences. A
 * parameterized table drives Decode and IsValid together, so both must agree on what counts as
 * ill-formed. Separate tests cover Repair's replacement count, the encode and decode round trip,
 * and IsValid with ASCII padding of varying length around a sequence.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using platform::Utf8;

struct Utf8Case {
  // Built from a string literal in the table, so a NUL byte would cut the case short.
  std::string bytes;
  std::u32string decoded;
};

class Utf8Decoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, ReplacesEachIllFormedSubpartOnce) {
  EXPECT_EQ(Utf8::Decode(GetParam().bytes), GetParam().decoded);
  // Validity is derived from the expected text, so a case whose input legitimately encodes U+FFFD
  // can't go in this table.
  EXPECT_EQ(Utf8::IsValid(GetParam().bytes),
            GetParam().decoded.find(U'\uFFFD') == std::u32string::npos);
}

// In E0 80 AF, 80 may not follow E0, so each byte is replaced separately; in F0 9F 98 the bytes
// form a proper prefix and share one replacement.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Decoding,
    testing::Values(Utf8Case{"abc", U"abc"}, Utf8Case{"\xD8\xB3", U"\u0633"},
                    Utf8Case{"\xE2\x82\xAC", U"\u20AC"},
                    Utf8Case{"\xF0\x9F\x98\x80", U"\U0001F600"}, Utf8Case{"\x80", U"\uFFFD"},
                    Utf8Case{"\xC0\xAF", U"\uFFFD\uFFFD"},
                    Utf8Case{"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
                    Utf8Case{"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
                    // a sequence cut short is one replacement, and the next byte starts afresh
                    Utf8Case{"\xE2\x82z", U"\uFFFDz"}, Utf8Case{"\xF0\x9F\x98", U"\uFFFD"},
                    Utf8Case{"\xD8", U"\uFFFD"}));

TEST(Utf8, RepairCountsReplacementsAndKeepsGoodText) {
  std::size_t replaced = 0;
  EXPECT_EQ(Utf8::Repair("ok\xFF\xFE\xD8\xB3", &replaced), "ok\xEF\xBF\xBD\xEF\xBF\xBD\xD8\xB3");
  EXPECT_EQ(replaced, 2u);
  EXPECT_EQ(Utf8::Repair("clean", &replaced), "clean");
  // The count is overwritten on each call: it falls from 2 back to 0 here.
  EXPECT_EQ(replaced, 0u);
}

TEST(Utf8, EncodeRoundTripsAndRefusesSurrogates) {
  const std::u32string text = U"a\u0633\u20AC\U0001F600";
  EXPECT_EQ(Utf8::Decode(Utf8::Encode(text)), text);
  // Built from numbers because a U"" literal can't name a surrogate or a value above U+10FFFF.
  EXPECT_EQ(Utf8::Encode(std::u32string(1, char32_t{0xD800})), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8::Encode(std::u32string(1, char32_t{0x110000})), "\xEF\xBF\xBD");
}

}  // namespace

namespace {

// The validity check skips ASCII a word at a time: a bad or good sequence must be judged the
// same wherever it falls against the word boundaries, after and before ASCII of any length.
TEST(Utf8, ValidityDoesNotDependOnWhereASequenceFalls) {
  const std::pair<std::string, bool> sequences[] = {
      {"\xD8\xB3", true},
      {"\xE2\x82\xAC", true},
      {"\xF0\x9F\x98\x80", true},
      {"\x80", false},
      {"\xC0\xAF", false},
      {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false},
      {"\xE2\x82", false},
      {"\xFF", false},
  };
  for (const auto& [sequence, valid] : sequences) {
    // Offsets 0 to 17 put the sequence at each position of an 8-byte word, more than twice over.
    for (std::size_t before = 0; before < 18; ++before) {
      for (std::size_t after : {0u, 1u, 7u, 8u, 9u, 23u}) {
        const std::string text = std::string(before, 'a') + sequence + std::string(after, 'z');
        EXPECT_EQ(Utf8::IsValid(text), valid) << before << " before, " << after << " after";
      }
    }
  }
  EXPECT_TRUE(Utf8::IsValid(std::string(1000, 'x')));
}

}  // namespace
