#include "game/localization/LanguageTable.h"

#include <algorithm>

#include "game/localization/LocalizationKey.h"
#include "platform/text/Utf8.h"

namespace game {

namespace {

constexpr std::string_view kRightToLeftMark = " -1";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Counts of row problems, each with the first line (1-based) where it was seen.
struct RowTally {
  std::size_t count = 0;
  std::size_t firstLine = 0;

  void Add(std::size_t line) {
    if (count++ == 0) firstLine = line;
  }
};

std::string Summary(const RowTally& tally, std::string_view what) {
  return std::to_string(tally.count) + (tally.count == 1 ? " row " : " rows ") + std::string(what) +
         " (first at line " + std::to_string(tally.firstLine) + ")";
}

bool IsBlank(std::string_view line) {
  return line.empty() || line == "\r";
}

}  // namespace

std::string CleanLanguageName(std::string_view cell, bool& rightToLeft) {
  rightToLeft = false;
  std::string name;
  name.reserve(cell.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t mark = cell.find(kRightToLeftMark, pos);
    if (mark == std::string_view::npos) break;
    name.append(cell.substr(pos, mark - pos));
    pos = mark + kRightToLeftMark.size();
    rightToLeft = true;
  }
  name.append(cell.substr(pos));
  return name;
}

LanguageTableParse ParseLanguageTable(std::string_view data, const LanguageTableLimits& limits) {
  LanguageTableParse result;
  if (data.size() > limits.maxBytes) {
    result.error = "The language table is " + std::to_string(data.size()) +
                   " bytes long, more than the limit of " + std::to_string(limits.maxBytes);
    return result;
  }
  if (const std::size_t nul = data.find('\0'); nul != std::string_view::npos) {
    result.error =
        "The language table is not text: it holds a NUL byte at offset " + std::to_string(nul);
    return result;
  }

  std::string repaired;
  if (!platform::Utf8::IsValid(data)) {
    std::size_t replaced = 0;
    repaired = platform::Utf8::Repair(data, &replaced);
    data = repaired;
    result.warnings.push_back("The language table holds " + std::to_string(replaced) +
                              " ill-formed UTF-8 sequence(s); they read as U+FFFD");
  }
  if (data.starts_with(kByteOrderMark)) data.remove_prefix(kByteOrderMark.size());

  const std::size_t headerEnd = data.find('\n');
  const std::string_view header = data.substr(0, headerEnd);
  const std::size_t columns =
      static_cast<std::size_t>(std::count(header.begin(), header.end(), '\t')) + 1;
  if (columns > limits.maxLanguages) {
    result.error = "The language table's header has " + std::to_string(columns) +
                   " columns, more than the limit of " + std::to_string(limits.maxLanguages);
    return result;
  }

  LanguageTable& table = result.table;
  table.languages.reserve(columns);
  for (std::size_t pos = 0;;) {
    const std::size_t tab = header.find('\t', pos);
    bool rightToLeft = false;
    table.languages.push_back(CleanLanguageName(header.substr(pos, tab - pos), rightToLeft));
    if (rightToLeft) table.arabicStyleLanguages.push_back(table.languages.back());
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
  }

  bool carriageReturns = header.ends_with('\r');
  std::size_t rowsWithText = 0;
  RowTally shortRows;
  RowTally longRows;
  RowTally duplicates;
  std::string key;

  std::size_t lineNumber = 1;
  for (std::size_t pos = headerEnd; pos != std::string_view::npos;) {
    ++pos;  // past the line feed
    ++lineNumber;
    const std::size_t end = data.find('\n', pos);
    const std::string_view line =
        data.substr(pos, end == std::string_view::npos ? data.npos : end - pos);
    pos = end;

    const bool blank = IsBlank(line);
    if (!blank) ++rowsWithText;
    if (line.ends_with('\r')) carriageReturns = true;

    const std::size_t keyEnd = line.find('\t');
    LowerCaseKeyInto(line.substr(0, keyEnd), key);
    auto [entry, inserted] = table.localizedTexts.try_emplace(key);
    if (!inserted) {
      if (!blank) duplicates.Add(lineNumber);
      continue;
    }

    std::vector<std::string>& texts = entry->second.texts;
    std::size_t cells = 0;
    for (std::size_t cell = 0;;) {
      const std::size_t tab = line.find('\t', cell);
      if (cells < columns) texts.emplace_back(line.substr(cell, tab - cell));
      ++cells;
      if (tab == std::string_view::npos) break;
      cell = tab + 1;
    }
    if (cells < columns && !blank) shortRows.Add(lineNumber);
    if (cells > columns) longRows.Add(lineNumber);
  }

  if (rowsWithText == 0) {
    result.status = LanguageTableStatus::HeaderOnly;
    result.error = "The language table has a header but no rows";
    table.localizedTexts.clear();
    return result;
  }

  if (carriageReturns) {
    result.warnings.push_back(
        "The language table's lines end in CR LF; the carriage return stays at the end of "
        "each line's last text");
  }
  if (duplicates.count > 0) {
    result.warnings.push_back(Summary(duplicates, "repeat an earlier key and are skipped"));
  }
  if (shortRows.count > 0) {
    result.warnings.push_back(
        Summary(shortRows, "have fewer cells than the header; their missing texts are empty"));
  }
  if (longRows.count > 0) {
    result.warnings.push_back(
        Summary(longRows, "have more cells than the header; the extra cells are ignored"));
  }
  result.status = LanguageTableStatus::Parsed;
  return result;
}

}  // namespace game
