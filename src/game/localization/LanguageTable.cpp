#include "game/localization/LanguageTable.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Nonzero when a byte of the word is zero.
constexpr std::uint64_t ZeroByte(std::uint64_t word) {
  return (word - kOnes) & ~word & kHighBits;
}

// The length of the well-formed UTF-8 sequence of two or more bytes at `p` (before `end`), or 0
// when the bytes there are ill-formed.
std::size_t MultiByteSequence(const unsigned char* p, const unsigned char* end) {
  const unsigned lead = p[0];
  const auto left = static_cast<std::size_t>(end - p);
  auto continuation = [](unsigned byte) { return (byte & 0xC0u) == 0x80u; };
  if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(p[1]) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (left < 3 || !continuation(p[1]) || !continuation(p[2])) return 0;
    if (lead == 0xE0 && p[1] < 0xA0) return 0;   // overlong
    if (lead == 0xED && p[1] >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (left < 4 || !continuation(p[1]) || !continuation(p[2]) || !continuation(p[3])) return 0;
    if (lead == 0xF0 && p[1] < 0x90) return 0;   // overlong
    if (lead == 0xF4 && p[1] >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// One pass over the table's bytes for what decides whether it can be read as it is (the offset
// of its first NUL byte, npos when there is none, and whether it is well-formed UTF-8) and for
// the number of its line feeds. Runs of ASCII text, nearly all of any table, go sixteen bytes at
// a time. The count is complete only when the scan met neither a NUL nor an ill-formed byte.
struct TextScan {
  std::size_t nul = std::string_view::npos;
  bool wellFormed = true;
  std::size_t lineFeeds = 0;
};

TextScan ScanText(std::string_view data) {
  TextScan scan;
  const auto* const begin = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned char* const end = begin + data.size();
  const unsigned char* p = begin;
  while (p < end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    // As signed bytes, continuation bytes (0x80 to 0xBF) are below -64 and the lead bytes of
    // two-byte sequences (0xC2 to 0xDF) lie between -63 and -32.
    const __m128i belowLead = _mm_set1_epi8(-64);
    const __m128i aboveC1 = _mm_set1_epi8(-63);
    const __m128i belowE0 = _mm_set1_epi8(-32);
    while (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) break;
      std::ptrdiff_t advance = 16;
      if (const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v))) {
        // Other scripts: a block of ASCII and two-byte sequences (Arabic, Cyrillic, Greek, most
        // accented Latin) is checked whole. Every lead byte must be followed by exactly one
        // continuation byte; a lead in the last byte is left for the next block. Anything else
        // (longer sequences, ill-formed bytes) goes byte by byte below.
        const auto continuation =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, belowLead)));
        const auto lead = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(v, aboveC1), _mm_cmplt_epi8(v, belowE0))));
        if ((lead | continuation) != high || ((lead << 1) & 0xFFFFu) != continuation) break;
        if (lead & 0x8000u) advance = 15;
      }
      // A block holds a line feed or two at most: counted bit by bit.
      for (auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))); feeds;
           feeds &= feeds - 1)
        ++scan.lineFeeds;
      p += advance;
    }
#else
    while (end - p >= 16) {
      std::uint64_t a;
      std::uint64_t b;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      if (((a | b) & kHighBits) | ZeroByte(a) | ZeroByte(b)) break;
      scan.lineFeeds += static_cast<std::size_t>(std::count(p, p + 16, '\n'));
      p += 16;
    }
#endif
    // Byte by byte through the next sixteen bytes (a word or two of other scripts), then back to
    // the fast loop.
    const unsigned char* const stop = end - p > 16 ? p + 16 : end;
    while (p < stop) {
      if (*p == 0) {
        scan.nul = static_cast<std::size_t>(p - begin);
        return scan;
      }
      if (*p < 0x80) {
        scan.lineFeeds += *p == '\n';
        ++p;
        continue;
      }
      const std::size_t length = MultiByteSequence(p, end);
      if (length == 0) {
        // Ill-formed: only a NUL further on still matters.
        scan.wellFormed = false;
        const auto* nul =
            static_cast<const unsigned char*>(std::memchr(p, 0, static_cast<std::size_t>(end - p)));
        if (nul) scan.nul = static_cast<std::size_t>(nul - begin);
        return scan;
      }
      p += length;
    }
  }
  return scan;
}

// The next tab or line feed at or after `p`, or `end` when there is none. Cells are short, so
// this runs inline rather than as a library search per cell.
inline const char* NextDelimiter(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf))));
    if (found) return p + std::countr_zero(found);
    p += 16;
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    // The lowest byte flagged by the borrow test is always a true match.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, sizeof word);
      const std::uint64_t found = ZeroByte(word ^ ('\t' * kOnes)) | ZeroByte(word ^ ('\n' * kOnes));
      if (found) return p + std::countr_zero(found) / 8;
      p += 8;
    }
  }
#endif
  while (p < end && *p != '\t' && *p != '\n') ++p;
  return p;
}

// The line feeds in a text (one the scan did not count through: repaired).
std::size_t CountLineFeeds(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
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
  const TextScan scan = ScanText(data);
  if (scan.nul != std::string_view::npos) {
    result.error =
        "The language table is not text: it holds a NUL byte at offset " + std::to_string(scan.nul);
    return result;
  }

  std::string repaired;
  if (!scan.wellFormed) {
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
  const std::size_t lines = scan.wellFormed ? scan.lineFeeds : CountLineFeeds(all);
  bounds.reserve(2 * lines * columns);
  table.localizedTexts.reserve(lines);

  bool carriageReturns = header.ends_with('\r');
  std::size_t rowsWithText = 0;
  RowTally shortRows;
  RowTally longRows;
  RowTally duplicates;
  std::string key;

  // Each row is read in one pass over its delimiters: the key cell first (a row whose key came
  // before is skipped to its line feed), then the other cells.
  const char* const base = all.data();
  const char* const stop = base + all.size();
  std::size_t lineNumber = 1;
  for (const char* p = headerEnd == std::string_view::npos ? stop : base + headerEnd; p != stop;) {
    ++p;  // past the line feed
    ++lineNumber;
    const char* const lineStart = p;
    const char* delimiter = NextDelimiter(lineStart, stop);
    LowerCaseKeyInto(std::string_view(lineStart, static_cast<std::size_t>(delimiter - lineStart)),
                     key);
    auto [entry, inserted] = table.localizedTexts.try_emplace(key);

    std::size_t cells = 0;
    const auto first = static_cast<std::uint32_t>(bounds.size() / 2);
    if (inserted) {
      for (const char* cell = lineStart;;) {
        if (cells < columns) {
          bounds.push_back(static_cast<std::uint32_t>(cell - base));
          bounds.push_back(static_cast<std::uint32_t>(delimiter - base));
        }
        ++cells;
        if (delimiter == stop || *delimiter == '\n') break;
        cell = delimiter + 1;
        delimiter = NextDelimiter(cell, stop);
      }
    } else if (delimiter != stop && *delimiter != '\n') {
      const auto* lf = static_cast<const char*>(
          std::memchr(delimiter, '\n', static_cast<std::size_t>(stop - delimiter)));
      delimiter = lf ? lf : stop;
    }
    const std::string_view line(lineStart, static_cast<std::size_t>(delimiter - lineStart));
    p = delimiter;

    const bool blank = IsBlank(line);
    if (!blank) ++rowsWithText;
    if (line.ends_with('\r')) carriageReturns = true;
    if (!inserted) {
      if (!blank) duplicates.Add(lineNumber);
      continue;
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
