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

// A delimiter's offset in the text, with this bit set for a line feed (clear for a tab). Tables
// are limited far below 2 GiB, so the bit is free.
constexpr std::uint32_t kLineFeedBit = 1u << 31;

// The delimiters found by a scan, written into room kept ahead of them: the scan checks for room
// once per block of bytes, not once per delimiter, and the room is not cleared first.
class DelimiterList {
 public:
  explicit DelimiterList(std::size_t bytes)
      : capacity_(bytes / 16 + kBlock), offsets_(Uncleared(capacity_)) {}

  // Room for the delimiters of one more block.
  void MakeRoom() {
    if (capacity_ - used_ >= kBlock) return;
    auto grown = Uncleared(capacity_ * 2);
    std::copy_n(offsets_.get(), used_, grown.get());
    offsets_ = std::move(grown);
    capacity_ *= 2;
  }
  void Add(std::uint32_t offset) { offsets_[used_++] = offset; }
  std::size_t size() const { return used_; }
  const std::uint32_t* data() const { return offsets_.get(); }

 private:
  // Room whose values are not set (new[] of a plain type leaves them as they are): what
  // make_unique_for_overwrite gives where the standard library has it (the browser build's
  // does not).
  static std::unique_ptr<std::uint32_t[]> Uncleared(std::size_t n) {
    return std::unique_ptr<std::uint32_t[]>(new std::uint32_t[n]);
  }
  static constexpr std::size_t kBlock = 17;  // a block's sixteen bytes and an end marker
  std::size_t capacity_;
  std::unique_ptr<std::uint32_t[]> offsets_;
  std::size_t used_ = 0;
};

// One pass over the table's bytes for what decides whether it can be read as it is (the offset
// of its first NUL byte, npos when there is none, and whether it is well-formed UTF-8), for the
// number of its line feeds and for where its tabs and line feeds are, so that the rows are split
// without reading the bytes again. Runs of ASCII text, nearly all of any table, go sixteen bytes
// at a time. The count and the delimiters are complete only when the scan met neither a NUL nor
// an ill-formed byte; then the delimiters end with a line feed at the text's end.
struct TextScan {
  std::size_t nul = std::string_view::npos;
  bool wellFormed = true;
  std::size_t lineFeeds = 0;
  DelimiterList delimiters;

  explicit TextScan(std::size_t bytes) : delimiters(bytes) {}
  bool complete() const { return nul == std::string_view::npos && wellFormed; }
};

TextScan ScanText(std::string_view data) {
  TextScan scan(data.size());
  DelimiterList& delimiters = scan.delimiters;
  const auto* const begin = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned char* const end = begin + data.size();
  const unsigned char* p = begin;
  auto offset = [begin](const unsigned char* at) { return static_cast<std::uint32_t>(at - begin); };
  // Lists the byte at `at` when it is a tab or a line feed (the bytes taken one at a time).
  auto listDelimiter = [&](const unsigned char* at) {
    if (*at == '\n') {
      delimiters.Add(offset(at) | kLineFeedBit);
      ++scan.lineFeeds;
    } else if (*at == '\t') {
      delimiters.Add(offset(at));
    }
  };
  while (p < end) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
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
      // A block holds a few delimiters at most: listed bit by bit.
      const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
      const auto tabs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, tab)));
      delimiters.MakeRoom();
      const auto at = offset(p);
      for (unsigned found = feeds | tabs; found; found &= found - 1) {
        const int bit = std::countr_zero(found);
        const std::uint32_t lineFeed = feeds >> bit & 1u;
        delimiters.Add((at + static_cast<std::uint32_t>(bit)) | lineFeed << 31);
        scan.lineFeeds += lineFeed;
      }
      p += advance;
    }
#else
    while (end - p >= 16) {
      std::uint64_t a;
      std::uint64_t b;
      std::memcpy(&a, p, 8);
      std::memcpy(&b, p + 8, 8);
      if (((a | b) & kHighBits) | ZeroByte(a) | ZeroByte(b)) break;
      delimiters.MakeRoom();
      for (int i = 0; i < 16; ++i) listDelimiter(p + i);
      p += 16;
    }
#endif
    // Byte by byte through the next sixteen bytes (a word or two of other scripts), then back to
    // the fast loop.
    const unsigned char* const stop = end - p > 16 ? p + 16 : end;
    delimiters.MakeRoom();
    while (p < stop) {
      if (*p == 0) {
        scan.nul = static_cast<std::size_t>(p - begin);
        return scan;
      }
      if (*p < 0x80) {
        listDelimiter(p);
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
  delimiters.MakeRoom();
  delimiters.Add(offset(end) | kLineFeedBit);
  return scan;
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
  TextScan scan = ScanText(data);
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
    // The repaired text is well formed and has no NUL (U+FFFD stands for what was wrong): its
    // scan lists every delimiter.
    scan = ScanText(data);
    if (!scan.complete()) {
      result.error = "The language table could not be repaired";
      return result;
    }
  }
  // The delimiters' offsets count the byte-order mark; `shift` takes it off again.
  std::uint32_t shift = 0;
  if (data.starts_with(kByteOrderMark)) {
    data.remove_prefix(kByteOrderMark.size());
    shift = static_cast<std::uint32_t>(kByteOrderMark.size());
  }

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
  const std::size_t lines = scan.lineFeeds;
  bounds.reserve(2 * lines * columns);
  table.localizedTexts.reserve(lines);

  bool carriageReturns = header.ends_with('\r');
  std::size_t rowsWithText = 0;
  RowTally shortRows;
  RowTally longRows;
  RowTally duplicates;
  std::string key;

  // Each row is read in one pass over its delimiters, as the scan listed them (the last is the
  // text's end, read as a line feed): the key cell first (a row whose key came before is skipped
  // to its line feed), then the other cells.
  const std::uint32_t* delimiter = scan.delimiters.data();
  const std::uint32_t* const lastDelimiter = delimiter + scan.delimiters.size() - 1;
  auto isLineFeed = [](std::uint32_t d) { return (d & kLineFeedBit) != 0; };
  auto offsetOf = [shift](std::uint32_t d) { return (d & ~kLineFeedBit) - shift; };
  // Past the header's line feed, when it has one.
  while (delimiter != lastDelimiter && !isLineFeed(*delimiter)) ++delimiter;
  std::size_t lineNumber = 1;
  while (delimiter != lastDelimiter) {
    const std::uint32_t lineStart = offsetOf(*delimiter) + 1;
    ++delimiter;
    ++lineNumber;
    LowerCaseKeyInto(all.substr(lineStart, offsetOf(*delimiter) - lineStart), key);
    auto [entry, inserted] = table.localizedTexts.try_emplace(key);

    std::size_t cells = 0;
    const auto first = static_cast<std::uint32_t>(bounds.size() / 2);
    if (inserted) {
      for (std::uint32_t cell = lineStart;; ++delimiter) {
        const std::uint32_t cellEnd = offsetOf(*delimiter);
        if (cells < columns) {
          bounds.push_back(cell);
          bounds.push_back(cellEnd);
        }
        ++cells;
        if (isLineFeed(*delimiter)) break;
        cell = cellEnd + 1;
      }
    } else {
      while (!isLineFeed(*delimiter)) ++delimiter;
    }
    const std::string_view line = all.substr(lineStart, offsetOf(*delimiter) - lineStart);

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
