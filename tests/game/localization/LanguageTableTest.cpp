/*
 * Feeds tab-separated text to ParseLanguageTable and checks the LanguageTableParse it returns: a
 * status, an error, warnings, and a table of languages and rows. Row and AnyWarningContains dig a
 * single row or warning out of that result for the tests. Small hand-written tables pin the rules
 * for headers, keys, uneven rows, limits and damaged bytes. Generated ones then compare the parser
 * with a second judge, either the UTF-8 decoder or the slow reader ReadPlainly. The tests share
 * only constants, and the generated input starts from fixed seeds.
 */
#include "game/localization/LanguageTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "game/localization/LocalizationKey.h"
#include "platform/text/Utf8.h"

using game::CleanLanguageName;
using game::LanguageTable;
using game::LanguageTableLimits;
using game::LanguageTableParse;
using game::LanguageTableStatus;
using game::LocalizedTexts;
using game::ParseLanguageTable;

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Spelled as UTF-8 bytes, so the expected text does not depend on how the compiler reads the
// source file's encoding.
const std::string kArabicNotEnoughCash = "\xD9\x84\xD8\xA7 \xD9\x8A\xD9\x88\xD8\xAC\xD8\xAF";

// The key is looked up as given, so callers pass it already lower-cased. The pointer leads into
// the parse, which must outlive it, and is null when there is no such row.
const LocalizedTexts* Row(const LanguageTableParse& parse, std::string_view key) {
  auto it = parse.table.localizedTexts.find(key);
  return it == parse.table.localizedTexts.end() ? nullptr : &it->second;
}

// Matches a part of a warning, so a test depends on the words it names and not on the whole
// sentence.
bool AnyWarningContains(const LanguageTableParse& parse, std::string_view part) {
  for (const std::string& w : parse.warnings) {
    if (w.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST(LanguageTable, ReadsHeaderLanguagesAndRowsByLowerCasedKey) {
  // The last row has no line feed after it and must still be read.
  const auto parse = ParseLanguageTable(
      "Key\tEnglish\tArabic -1\n"
      "Not Enough Cash\tNot Enough Cash\t" +
      kArabicNotEnoughCash +
      "\n"
      "New Mail Received\tNew mail received!\t\xD8\xA8\xD8\xB1\xD9\x8A\xD8\xAF");
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_TRUE(parse.error.empty());
  EXPECT_TRUE(parse.warnings.empty());
  EXPECT_THAT(parse.table.languages, ElementsAre("Key", "English", "Arabic"));
  EXPECT_THAT(parse.table.arabicStyleLanguages, ElementsAre("Arabic"));

  const LocalizedTexts* cash = Row(parse, "not enough cash");
  ASSERT_NE(cash, nullptr);
  EXPECT_THAT(cash->texts, ElementsAre("Not Enough Cash", "Not Enough Cash", kArabicNotEnoughCash));
  const LocalizedTexts* mail = Row(parse, "new mail received");
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->Text(0), "New Mail Received");  // the key column keeps the key as written
  EXPECT_EQ(mail->Text(1), "New mail received!");
  // The row has cells 0 to 2, so 3 is one past the end and reads as empty text.
  EXPECT_EQ(mail->Text(3), "");
  // Rows are filed under the lower-cased key only, so the key as written finds nothing.
  EXPECT_EQ(Row(parse, "Not Enough Cash"), nullptr);
}

TEST(LanguageTable, RightToLeftMarkIsRemovedFromEveryPlace) {
  struct Case {
    const char* cell;
    const char* name;
    bool rightToLeft;
  };
  // The mark is a space followed by -1, wherever it stands and however often: "Urdu -1 (PK)"
  // becomes "Urdu (PK)", while "Hebrew-1" has no space and stays a plain name. A cell of nothing
  // but the mark gives an empty name that is still right to left.
  const Case cases[] = {
      {"Arabic -1", "Arabic", true},       {"Farsi -1 -1", "Farsi", true},
      {"Urdu -1 (PK)", "Urdu (PK)", true}, {" -1", "", true},
      {"English", "English", false},       {"Hebrew-1", "Hebrew-1", false},
  };
  for (const Case& c : cases) {
    // Starts at the opposite of the expected answer, so the check fails if CleanLanguageName
    // leaves the flag unset.
    bool rightToLeft = !c.rightToLeft;
    EXPECT_EQ(CleanLanguageName(c.cell, rightToLeft), c.name) << c.cell;
    EXPECT_EQ(rightToLeft, c.rightToLeft) << c.cell;
  }
  const auto parse = ParseLanguageTable("Key\tFarsi -1\tEnglish\tArabic -1\nk\ta\tb\tc");
  EXPECT_THAT(parse.table.languages, ElementsAre("Key", "Farsi", "English", "Arabic"));
  // The right-to-left languages are listed under their cleaned names, in header order.
  EXPECT_THAT(parse.table.arabicStyleLanguages, ElementsAre("Farsi", "Arabic"));
}

TEST(LanguageTable, CarriageReturnsStayInTheLastColumn) {
  const auto parse =
      ParseLanguageTable("Key\tEnglish\tArabic -1\r\nhello\tHello\tA\r\nbye\tBye\r\n");
  ASSERT_TRUE(parse.ok()) << parse.error;
  // Lines are split at the line feed alone, so the header's last cell is "Arabic -1" plus a
  // carriage return. Taking the mark out of its middle leaves the return attached to the name, and
  // the right-to-left list must hold that same spelling.
  EXPECT_THAT(parse.table.languages, ElementsAre("Key", "English", "Arabic\r"));
  EXPECT_THAT(parse.table.arabicStyleLanguages, ElementsAre("Arabic\r"));
  EXPECT_THAT(Row(parse, "hello")->texts, ElementsAre("hello", "Hello", "A\r"));
  // A short row's carriage return sits in its own last cell.
  EXPECT_THAT(Row(parse, "bye")->texts, ElementsAre("bye", "Bye\r"));
  EXPECT_TRUE(AnyWarningContains(parse, "CR LF"));
}

TEST(LanguageTable, FirstRowOfARepeatedKeyWins) {
  const auto parse =
      ParseLanguageTable("Key\tEnglish\nHello\tfirst\nother\tx\nHELLO\tsecond\nhello\tthird");
  ASSERT_TRUE(parse.ok());
  EXPECT_EQ(Row(parse, "hello")->Text(1), "first");
  EXPECT_EQ(Row(parse, "hello")->Text(0), "Hello");
  EXPECT_EQ(parse.table.localizedTexts.size(), 2u);
  EXPECT_TRUE(AnyWarningContains(parse, "2 rows repeat an earlier key"));
  EXPECT_TRUE(AnyWarningContains(parse, "line 4"));
}

TEST(LanguageTable, ShortRowsReadEmptyAndExtraCellsAreIgnored) {
  const auto parse =
      ParseLanguageTable("Key\tEnglish\tArabic -1\nonly key\nlong\ta\tb\tc\td\n\tno key");
  ASSERT_TRUE(parse.ok());
  const LocalizedTexts* onlyKey = Row(parse, "only key");
  ASSERT_NE(onlyKey, nullptr);
  EXPECT_EQ(onlyKey->Text(0), "only key");
  EXPECT_EQ(onlyKey->Text(1), "");
  EXPECT_EQ(onlyKey->Text(2), "");
  // The row has five cells under a header of three, so "c" and "d" are dropped.
  EXPECT_THAT(Row(parse, "long")->texts, ElementsAre("long", "a", "b"));
  // An empty key cell files the row under "", like an empty line would.
  EXPECT_THAT(Row(parse, "")->texts, ElementsAre("", "no key"));
  EXPECT_TRUE(AnyWarningContains(parse, "fewer cells than the header"));
  EXPECT_TRUE(AnyWarningContains(parse, "more cells than the header"));
}

TEST(LanguageTable, EmptyLinesAreRowsKeyedEmpty) {
  // Splitting gives three empty lines: one before "hi" and two after it, the last of them from the
  // closing line feed. They share the key "", and none is reported as a short row either.
  const auto parse = ParseLanguageTable("Key\tEnglish\n\nhi\tHi\n\n");
  ASSERT_TRUE(parse.ok());
  ASSERT_NE(Row(parse, ""), nullptr);
  EXPECT_EQ(Row(parse, "")->Text(1), "");
  EXPECT_EQ(Row(parse, "hi")->Text(1), "Hi");
  // Blank lines are not reported as repeated keys.
  EXPECT_TRUE(parse.warnings.empty());
}

TEST(LanguageTable, TableWithoutRowsIsNotUsable) {
  // Blank lines do not count as rows here, not even one holding just a carriage return, and the
  // parse then keeps no row for them.
  for (const char* data : {"", "Key\tEnglish\tArabic -1", "Key\tEnglish\tArabic -1\n",
                           "Key\tEnglish\tArabic -1\r\n\r\n\n"}) {
    const auto parse = ParseLanguageTable(data);
    EXPECT_EQ(parse.status, LanguageTableStatus::HeaderOnly) << data;
    EXPECT_FALSE(parse.ok());
    EXPECT_THAT(parse.error, HasSubstr("no rows"));
    EXPECT_TRUE(parse.table.localizedTexts.empty());
  }
  // The header is still read when the table is unusable, so the languages can be checked without
  // ok().
  const auto headerOnly = ParseLanguageTable("Key\tEnglish\tArabic -1");
  EXPECT_THAT(headerOnly.table.languages, ElementsAre("Key", "English", "Arabic"));
}

TEST(LanguageTable, HostileInputIsRefusedBeforeItCostsMemory) {
  LanguageTableLimits limits;
  limits.maxBytes = 1000;
  limits.maxLanguages = 8;

  // The header line takes 12 bytes, so the text is 2012 bytes long against a limit of 1000.
  const auto huge = ParseLanguageTable("Key\tEnglish\n" + std::string(2000, 'a'), limits);
  EXPECT_EQ(huge.status, LanguageTableStatus::Rejected);
  EXPECT_THAT(huge.error, HasSubstr("more than the limit of 1000"));

  // A header of many tabs would make every row that many cells.
  const auto wide = ParseLanguageTable("Key" + std::string(8, '\t') + "\nrow\ta", limits);
  // Eight tabs make nine columns, one over the limit of 8. The key column counts too, which is why
  // the seven tabs below, making eight columns, are just accepted.
  EXPECT_EQ(wide.status, LanguageTableStatus::Rejected);
  EXPECT_THAT(wide.error, HasSubstr("9 columns"));
  EXPECT_TRUE(ParseLanguageTable("Key" + std::string(7, '\t') + "\nrow\ta", limits).ok());

  // UTF-16 text (what some spreadsheets export) is full of NUL bytes.
  const char kUtf16[] = "K\0e\0y\0\t\0E\0n\0\n\0h\0i\0";
  // The length is passed because a string built from the pointer alone would end at the first NUL,
  // after "K". The -1 leaves out the NUL that the compiler adds to the literal.
  const std::string utf16(kUtf16, sizeof kUtf16 - 1);
  const auto binary = ParseLanguageTable(utf16, limits);
  EXPECT_EQ(binary.status, LanguageTableStatus::Rejected);
  EXPECT_THAT(binary.error, HasSubstr("NUL byte at offset 1"));
  EXPECT_TRUE(binary.table.languages.empty());
}

TEST(LanguageTable, IllFormedUtf8IsRepairedAndReported) {
  const auto parse =
      ParseLanguageTable("\xEF\xBB\xBFKey\tArabic -1\xFF\nk\xC0\tcut \xD9\nok\tfine");
  ASSERT_TRUE(parse.ok()) << parse.error;
  // The byte-order mark is gone from "Key", and the stray byte after the mark has become U+FFFD,
  // the replacement character (EF BF BD).
  EXPECT_THAT(parse.table.languages, ElementsAre("Key", "Arabic\xEF\xBF\xBD"));
  // The key is repaired before it is filed, so the row is found under the repaired spelling.
  const LocalizedTexts* broken = Row(parse, "k\xEF\xBF\xBD");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->Text(1), "cut \xEF\xBF\xBD");
  EXPECT_EQ(Row(parse, "ok")->Text(1), "fine");
  // One bad byte each in the header, the key and the cut cell.
  EXPECT_TRUE(AnyWarningContains(parse, "3 ill-formed UTF-8"));
}

TEST(LanguageTable, ArbitraryBytesNeverBreakTheParser) {
  std::uint32_t state = 12345;
  for (int round = 0; round < 200; ++round) {
    std::string data;
    const int length = static_cast<int>(state % 400);
    for (int i = 0; i < length; ++i) {
      // Unsigned arithmetic wraps around, so each run produces the same bytes. The state carries
      // over between rounds and also sets the next length; the first is 12345 % 400 = 345.
      state = state * 1664525u + 1013904223u;
      char byte = static_cast<char>(state >> 24);
      // A NUL would get the whole table rejected, so it becomes a tab, which also adds cells.
      if (byte == '\0') byte = '\t';
      // Tests the low three bits while the byte comes from the top eight, so about one byte in
      // eight ends a line whatever its value.
      if ((state & 0x7) == 0) byte = '\n';
      data.push_back(byte);
    }
    const auto parse = ParseLanguageTable(data);
    // Random text may hold a header and no rows, so HeaderOnly is acceptable and ok() is not
    // required.
    ASSERT_NE(parse.status, LanguageTableStatus::Rejected) << parse.error;
    for (const std::string& language : parse.table.languages) {
      EXPECT_TRUE(platform::Utf8::IsValid(language));
    }
    for (const auto& [key, row] : parse.table.localizedTexts) {
      EXPECT_TRUE(platform::Utf8::IsValid(key));
      EXPECT_LE(row.texts.size(), parse.table.languages.size());
    }
  }
}

TEST(LanguageTable, LargeTableKeepsEveryRowInItsColumns) {
  std::string data = "Key";
  // Eight columns with the key, of which only the third language carries the right-to-left mark.
  for (int l = 1; l < 8; ++l) data += "\tLang" + std::to_string(l) + (l == 3 ? " -1" : "");
  for (int row = 0; row < 5000; ++row) {
    data += "\nKey Number " + std::to_string(row);
    for (int l = 1; l < 8; ++l) data += "\ttext " + std::to_string(row) + "/" + std::to_string(l);
  }
  const auto parse = ParseLanguageTable(data);
  ASSERT_TRUE(parse.ok()) << parse.error;
  EXPECT_EQ(parse.table.localizedTexts.size(), 5000u);
  EXPECT_THAT(parse.table.arabicStyleLanguages, ElementsAre("Lang3"));
  // Samples both ends and the middle; the last column is compared because a cell lost or added
  // earlier in the row would shift it.
  for (int row : {0, 1, 2499, 4999}) {
    const LocalizedTexts* r = Row(parse, "key number " + std::to_string(row));
    ASSERT_NE(r, nullptr) << row;
    EXPECT_EQ(r->Text(0), "Key Number " + std::to_string(row));
    EXPECT_EQ(r->Text(7), "text " + std::to_string(row) + "/7");
  }
}

// The table's bytes are checked sixteen at a time where they are ASCII or two-byte sequences:
// every kind of sequence, well-formed or not, at every place around those blocks, must be judged
// as the UTF-8 decoder judges it, and a well-formed text must be kept byte for byte.
TEST(LanguageTable, EveryUtf8SequenceIsJudgedAsTheDecoderJudgesIt) {
  // The first nine are well-formed and lie mostly at the edges of the ranges UTF-8 allows; the
  // others are ill-formed, some just past those edges, some cut short or out of place.
  const std::string sequences[] = {
      "\xD8\xA7",
      "\xC2\x80",
      "\xDF\xBF",
      "\xE0\xA0\x80",
      "\xE2\x82\xAC",
      "\xED\x9F\xBF",
      "\xEF\xBF\xBF",
      "\xF0\x90\x80\x80",
      "\xF4\x8F\xBF\xBF",
      "\xC0\xAF",
      "\xC1\xBF",
      "\xE0\x9F\xBF",
      "\xED\xA0\x80",
      "\xF0\x8F\xBF\xBF",
      "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80",
      "\x80",
      "\xBF\xD8\xA7",
      "\xD8",
      "\xD8\xD8\xA7",
      "\xE2\x82",
      "\xF0\x90\x80",
      "\xFF",
      "\xD8\xA7\xD9",
  };
  for (const std::string& sequence : sequences) {
    // The cell starts at offset 13, so the sequence begins at offsets 13 to 32. With a pad of 2, a
    // two-byte sequence lies across offsets 15 and 16.
    for (std::size_t pad = 0; pad < 20; ++pad) {
      // At the end, a cut sequence runs into the end of the data; otherwise a tab follows it.
      for (bool atEnd : {false, true}) {
        const std::string cell = std::string(pad, 'x') + sequence;
        const std::string data = "Key\tText\nrow\t" + cell + (atEnd ? "" : "\ttail of the row");
        const auto parse = ParseLanguageTable(data);
        ASSERT_TRUE(parse.ok()) << parse.error;
        const bool wellFormed = platform::Utf8::IsValid(data);
        SCOPED_TRACE(testing::PrintToString(sequence) + " after " + std::to_string(pad));
        // The tail is a third cell under a two-column header, so other warnings may appear and
        // only this one is looked for.
        EXPECT_EQ(AnyWarningContains(parse, "ill-formed UTF-8"), !wellFormed);
        const LocalizedTexts* row = Row(parse, "row");
        ASSERT_NE(row, nullptr);
        // Repairing the cell alone gives the same text as repairing the whole table, because its
        // neighbours are a tab or the end of the data and cannot complete a sequence.
        if (wellFormed)
          EXPECT_EQ(row->Text(1), cell);
        else
          EXPECT_EQ(row->Text(1), platform::Utf8::Repair(cell));
      }
    }
  }
}

// A NUL anywhere refuses the table with its offset, before or after other scripts and
// ill-formed bytes.
TEST(LanguageTable, TheFirstNulIsReportedWhereverItIs) {
  // Several offsets sit on or beside multiples of 16 and 64; 0 and 5 fall inside the header line.
  for (std::size_t at : {0u, 5u, 15u, 16u, 17u, 40u, 63u, 64u, 100u}) {
    for (const std::string& filler :
         {std::string("a"), std::string("\xD8\xA7"), std::string("\xFF")}) {
      std::string data = "Key\tText\n";
      while (data.size() < at) data += filler;
      // Cuts the text to exactly the wanted offset, even through a two-byte filler: for 16 the
      // loop stops at 9 + 4 * 2 = 17 bytes, and the cut leaves a lone lead byte before the NUL.
      data.resize(at);
      data += std::string(1, '\0') + "\nmore\trows\0";
      const auto parse = ParseLanguageTable(data);
      EXPECT_EQ(parse.status, LanguageTableStatus::Rejected);
      EXPECT_THAT(parse.error, HasSubstr("NUL byte at offset " + std::to_string(at))) << at;
    }
  }
}

// The table as the format describes it, read the plain way: repaired, its byte-order mark
// dropped, split at every line feed and tab, each row under its lower-cased key (the first of a
// key wins) with at most as many cells as the header.
struct PlainTable {
  // Includes the key column's name at index 0, so its size is the greatest number of cells a row
  // may have.
  std::vector<std::string> languages;
  std::map<std::string, std::vector<std::string>> rows;
};

std::vector<std::string> SplitAt(const std::string& text, char delimiter) {
  // Starts with one part, so n delimiters give n + 1 parts and empty text gives one empty part.
  // ReadPlainly relies on this when it takes the first line and each row's first cell.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == delimiter)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

PlainTable ReadPlainly(std::string data) {
  data = platform::Utf8::Repair(data);
  if (data.starts_with("\xEF\xBB\xBF")) data.erase(0, 3);
  PlainTable table;
  const std::vector<std::string> lines = SplitAt(data, '\n');
  for (const std::string& name : SplitAt(lines[0], '\t')) {
    // Needed for the call only; the right-to-left list is not part of the comparison.
    bool rightToLeft = false;
    table.languages.push_back(CleanLanguageName(name, rightToLeft));
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = SplitAt(lines[i], '\t');
    // Only cuts: a short row keeps its own number of cells, as the parser's rows do.
    if (cells.size() > table.languages.size()) cells.resize(table.languages.size());
    // Leaves a key that is already there untouched, which makes the first row win.
    table.rows.try_emplace(game::LowerCaseKey(cells[0]), cells);
  }
  return table;
}

// Random tables of every shape the scan has to split (cells of ASCII, Arabic, three- and
// four-byte characters and ill-formed bytes, empty cells and runs of tabs far denser than text,
// carriage returns, repeated keys in other cases, a byte-order mark, no header line feed) read
// as the plain split reads them, every cell of every row.
TEST(LanguageTable, RandomTablesReadAsThePlainSplitReadsThem) {
  // No piece holds a tab, line feed or NUL, so the loops below alone decide the shape. The empty
  // piece is listed twice to be drawn more often.
  const std::string pieces[] = {"Key",
                                "text",
                                "Some Words",
                                "\xD9\x84\xD8\xA7 \xD9\x8A",
                                "\xE2\x82\xAC 5",
                                "\xF0\x9F\x94\xA7",
                                "",
                                "",
                                "\r",
                                "KEY",
                                "key",
                                "\xFF",
                                "\xD8",
                                "a -1",
                                "\xC3\x89t\xC3\xA9"};
  // The fixed seed repeats the same tables with the same standard library; the distribution's
  // results may differ between libraries, so a failure prints its table through SCOPED_TRACE.
  std::mt19937 random(99);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int round = 0; round < 300; ++round) {
    std::string data = pick(8) == 0 ? "\xEF\xBB\xBF" : "";
    // The loop below includes this value, so a table has 1 to 40 lines, and 0 here means a header
    // without a line feed.
    const int lines = pick(40);
    const int tabsOnly = pick(4) == 0;
    for (int line = 0; line <= lines; ++line) {
      if (line > 0) data += '\n';
      // Zero cells and one empty cell both give an empty line.
      const int cells = pick(tabsOnly ? 60 : 10);
      for (int cell = 0; cell < cells; ++cell) {
        if (cell > 0) data += '\t';
        if (tabsOnly) continue;
        // Joins up to three pieces without a separator, so keys like "keyKEY" arise and a cell may
        // stay empty.
        for (int words = pick(4); words > 0; --words) data += pieces[pick(std::size(pieces))];
      }
    }
    SCOPED_TRACE(testing::PrintToString(data));
    const auto parse = ParseLanguageTable(data);
    const PlainTable plain = ReadPlainly(data);
    ASSERT_NE(parse.status, LanguageTableStatus::Rejected) << parse.error;
    EXPECT_EQ(parse.table.languages, plain.languages);
    // Without usable rows the parser keeps none, while the plain reader still files blank lines
    // under "", so only the languages can be compared.
    if (!parse.ok()) continue;
    // Equal sizes, with every plain key found below, mean that the parser has no extra rows.
    ASSERT_EQ(parse.table.localizedTexts.size(), plain.rows.size());
    for (const auto& [key, cells] : plain.rows) {
      const LocalizedTexts* row = Row(parse, key);
      ASSERT_NE(row, nullptr) << key;
      ASSERT_EQ(row->texts.size(), cells.size()) << key;
      for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(row->Text(i), cells[i]) << key;
    }
  }
}

}  // namespace
