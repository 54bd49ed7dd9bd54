#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "game/localization/LocalizedTexts.h"
#include "game/localization/LocalizedTextsMap.h"

namespace game {

// Bounds on what a table may cost; hostile or broken input past them is refused, not allocated.
struct LanguageTableLimits {
  std::size_t maxBytes = 4u * 1024u * 1024u;
  std::size_t maxLanguages = 256;  // header cells, the key column included
};

enum class LanguageTableStatus {
  Parsed,      // a header and at least one row
  HeaderOnly,  // a header but no rows: not a usable table
  Rejected,    // not a language table at all (too large, binary, too many columns)
};

// The language table, as parsed from its tab-separated text:
// - lines end at "\n" only; a "\r" before it stays at the end of the line's last cell;
// - cells are separated by "\t", with no quoting;
// - line 0 names the languages, column 0 (the key column) included; a name containing " -1"
//   is a right-to-left language, and every " -1" is removed from it;
// - every further line is a row: cell 0 is the key, cells beyond the header's count are
//   ignored, and the row is filed under its key lower-cased (LowerCaseKey); when two rows have
//   the same lower-cased key the first one is kept. An empty line is a row with the key "".
struct LanguageTable {
  std::vector<std::string> languages;
  std::vector<std::string> arabicStyleLanguages;  // cleaned names, in header order
  LocalizedTextsMap localizedTexts;
};

struct LanguageTableParse {
  LanguageTableStatus status = LanguageTableStatus::Rejected;
  // Parsed: all of it. HeaderOnly: the languages of the header. Rejected: empty.
  LanguageTable table;
  std::string error;                  // why the table is not usable; empty when Parsed
  std::vector<std::string> warnings;  // usable, but something in it was repaired or dropped

  bool ok() const { return status == LanguageTableStatus::Parsed; }
};

// Reads a language table. Pure: no logging, no state; the caller reports `error` and
// `warnings`. Ill-formed UTF-8 is repaired to U+FFFD and a leading byte-order mark is dropped.
LanguageTableParse ParseLanguageTable(std::string_view data,
                                      const LanguageTableLimits& limits = {});

// A header cell as a language name: every " -1" removed. Sets `rightToLeft` when there was one.
std::string CleanLanguageName(std::string_view cell, bool& rightToLeft);

}  // namespace game
