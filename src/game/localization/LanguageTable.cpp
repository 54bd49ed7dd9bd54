#include "game/localization/LanguageTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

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

  // One copy of the rows' text; every stored cell is a pair of offsets into it.
  auto text = std::make_shared<LanguageTableText>();
  text->text.assign(data);
  const std::string_view all = text->text;
  std::vector<std::uint32_t>& bounds = text->bounds;
  std::size_t lines = 0;
  for (const char* p = all.data();
       (p = static_cast<const char*>(
            std::memchr(p, '\n', all.size() - static_cast<std::size_t>(p - all.data()))));
       ++p)
    ++lines;
  bounds.reserve(2 * lines * columns);
  table.localizedTexts.reserve(lines);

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
    const char* lineStart = all.data() + pos;
    const auto* lf = static_cast<const char*>(std::memchr(lineStart, '\n', all.size() - pos));
    const std::size_t end = lf ? static_cast<std::size_t>(lf - all.data()) : all.size();
    const std::string_view line = all.substr(pos, end - pos);
    pos = lf ? end : std::string_view::npos;

    const bool blank = IsBlank(line);
    if (!blank) ++rowsWithText;
    if (line.ends_with('\r')) carriageReturns = true;

    const auto* keyTab = static_cast<const char*>(std::memchr(line.data(), '\t', line.size()));
    const std::size_t keyEnd =
        keyTab ? static_cast<std::size_t>(keyTab - line.data()) : line.size();
    LowerCaseKeyInto(line.substr(0, keyEnd), key);
    auto [entry, inserted] = table.localizedTexts.try_emplace(key);
    if (!inserted) {
      if (!blank) duplicates.Add(lineNumber);
      continue;
    }

    const auto first = static_cast<std::uint32_t>(bounds.size() / 2);
    std::size_t cells = 0;
    const std::size_t lineOffset = static_cast<std::size_t>(line.data() - all.data());
    for (std::size_t cell = 0;;) {
      const auto* tab =
          cell < line.size()
              ? static_cast<const char*>(std::memchr(line.data() + cell, '\t', line.size() - cell))
              : nullptr;
      const std::size_t cellEnd = tab ? static_cast<std::size_t>(tab - line.data()) : line.size();
      if (cells < columns) {
        bounds.push_back(static_cast<std::uint32_t>(lineOffset + cell));
        bounds.push_back(static_cast<std::uint32_t>(lineOffset + cellEnd));
      }
      ++cells;
      if (!tab) break;
      cell = cellEnd + 1;
    }
    entry->second.texts =
        LocalizedTexts::Cells(text, first, static_cast<std::uint32_t>(std::min(cells, columns)));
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
