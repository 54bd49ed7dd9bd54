#include "game/localization/LocalizationKey.h"

#include <gtest/gtest.h>

#include <string>

using game::LowerCaseKey;
using game::LowerCaseKeyInto;

namespace {

TEST(LowerCaseKey, LowersEveryCommonAlphabetTheSameWayEverywhere) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"NEW MAIL RECEIVED", "new mail received"},
      {"Not Enough Cash: 10$", "not enough cash: 10$"},
      {"ÀÉÎÕÜ ÇÑ × Ÿ", "àéîõü çñ × ÿ"},
      {"ĀĒĪ ŁŃŹ", "āēī łńź"},
      {"İSTANBUL IŞIK", "istanbul işik"},  // no Turkish dotless i
      {"STRAẞE Straße", "straße straße"},
      {"ΑΒΓ ΆΈΏ", "αβγ άέώ"},
      {"ПРИВЕТ ЁЖ ЄЇ", "привет ёж єї"},
      {"ԱԲԳ", "աբգ"},
      {"ＡＢＣ", "ａｂｃ"},
      {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
      {"A\xFF"
       "B\xD9",
       "a\xFF"
       "b\xD9"},  // ill-formed bytes pass through
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LowerCaseKey(c.in), c.out) << c.in;
    EXPECT_EQ(LowerCaseKey(c.out), c.out) << "lowering twice changes nothing: " << c.out;
  }
}

TEST(LowerCaseKey, ReusedBufferHoldsOnlyTheNewKey) {
  std::string buffer = "a much longer earlier key with ÄÖÜ";
  LowerCaseKeyInto("ÄB", buffer);
  EXPECT_EQ(buffer, "äb");
  LowerCaseKeyInto("OK", buffer);
  EXPECT_EQ(buffer, "ok");
}

// ASCII keys are lowered eight bytes at a time: every length and every place of a capital, the
// bytes around the letters ('@', '[', '`', '{') and a non-ASCII byte after the ASCII part.
TEST(LowerCaseKey, AsciiKeysOfEveryLengthAreLoweredByteForByte) {
  const std::string alphabet = "@AZ[`az{09 -_MiXeD";
  for (std::size_t length = 0; length <= 27; ++length) {
    for (std::size_t shift = 0; shift < alphabet.size(); ++shift) {
      std::string key;
      for (std::size_t i = 0; i < length; ++i) key += alphabet[(i + shift) % alphabet.size()];
      std::string expected = key;
      for (char& c : expected)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
      EXPECT_EQ(LowerCaseKey(key), expected) << key;
      EXPECT_EQ(LowerCaseKey(key + "\xC3\x84"), expected + "\xC3\xA4") << key;
    }
  }
}

}  // namespace
