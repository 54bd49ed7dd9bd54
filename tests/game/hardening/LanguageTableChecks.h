#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "game/localization/LanguageTable.h"
#include "game/localization/LocalizationKey.h"
#include "platform/text/Utf8.h"

namespace hardening {

using game::LanguageTable;
using game::LanguageTableLimits;
using game::LanguageTableParse;
using game::LanguageTableStatus;
using game::LowerCaseKey;
using game::ParseLanguageTable;

// What any text, however hostile, must get from the language-table parser: a clear refusal, or a
// table whose rows fit its header. Returns the first broken promise, or "" when all hold. Shared
// by the fuzz target and the regression tests that replay its findings.
inline std::string CheckLanguageTableParse(std::string_view data,
                                           const LanguageTableLimits& limits) {
  const LanguageTableParse parse = ParseLanguageTable(data, limits);
  const LanguageTable& table = parse.table;
  if (parse.status != LanguageTableStatus::Parsed) {
    if (parse.error.empty()) return "a refused table gives no reason";
    if (!table.localizedTexts.empty()) return "a refused table still has rows";
    if (parse.status == LanguageTableStatus::Rejected && !table.languages.empty())
      return "a rejected table still has languages";
    return {};
  }
  if (!parse.error.empty()) return "a parsed table carries an error: " + parse.error;
  if (data.size() > limits.maxBytes) return "a table over the byte limit was parsed";
  if (table.languages.empty() || table.languages.size() > limits.maxLanguages)
    return "language count " + std::to_string(table.languages.size()) + " outside 1.." +
           std::to_string(limits.maxLanguages);
  if (table.localizedTexts.empty()) return "a parsed table has no rows";
  for (const std::string& name : table.languages) {
    if (!platform::Utf8::IsValid(name)) return "a language name is not UTF-8";
  }
  for (const std::string& name : table.arabicStyleLanguages) {
    if (std::find(table.languages.begin(), table.languages.end(), name) == table.languages.end())
      return "right-to-left language '" + name + "' is not among the languages";
  }
  for (const auto& [key, row] : table.localizedTexts) {
    if (row.texts.empty() || row.texts.size() > table.languages.size())
      return "row '" + std::string(key) + "' has " + std::to_string(row.texts.size()) +
             " texts for " + std::to_string(table.languages.size()) + " languages";
    if (LowerCaseKey(row.texts[0]) != key)
      return "row '" + std::string(key) + "' is not filed under its key";
    if (LowerCaseKey(key) != key) return "key '" + std::string(key) + "' is not lower-case";
    for (const std::string_view text : row.texts) {
      if (!platform::Utf8::IsValid(text))
        return "row '" + std::string(key) + "' holds ill-formed UTF-8";
      if (text.find('\t') != std::string::npos || text.find('\n') != std::string::npos)
        return "row '" + std::string(key) + "' holds a tab or line feed inside a cell";
    }
  }
  return {};
}

// The default limits, and small ones so that short inputs reach the limit paths too.
inline std::string CheckLanguageTable(std::string_view data) {
  if (std::string failure = CheckLanguageTableParse(data, {}); !failure.empty()) return failure;
  LanguageTableLimits tight;
  tight.maxBytes = 512;
  tight.maxLanguages = 4;
  return CheckLanguageTableParse(data, tight);
}

}  // namespace hardening
