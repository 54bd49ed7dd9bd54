// Peers of the text figures, doing the same work as the game's code on the same input.
#include <benchmark/benchmark.h>
#include <fribidi.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "BenchInputs.h"
#include "platform/text/ArabicFixer.h"

namespace {

// The FriBidi calls a program would make to shape and order one line for display, with its
// buffers kept between lines: UTF-8 in, Eastern Arabic digits, embedding levels, joining,
// shaping, reordering, UTF-8 out.
class DirectFriBidi {
 public:
  const std::string& Shape(const std::string& utf8) {
    const auto capacity = static_cast<FriBidiStrIndex>(utf8.size() + 1);
    text_.resize(static_cast<std::size_t>(capacity));
    const FriBidiStrIndex n =
        fribidi_charset_to_unicode(FRIBIDI_CHAR_SET_UTF8, utf8.data(),
                                   static_cast<FriBidiStrIndex>(utf8.size()), text_.data());
    for (FriBidiStrIndex i = 0; i < n; ++i)
      if (text_[i] >= '0' && text_[i] <= '9') text_[i] += 0x0660 - '0';
    types_.resize(static_cast<std::size_t>(n));
    brackets_.resize(static_cast<std::size_t>(n));
    levels_.resize(static_cast<std::size_t>(n));
    joining_.resize(static_cast<std::size_t>(n));
    fribidi_get_bidi_types(text_.data(), n, types_.data());
    fribidi_get_bracket_types(text_.data(), n, types_.data(), brackets_.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (!fribidi_get_par_embedding_levels_ex(types_.data(), brackets_.data(), n, &direction,
                                             levels_.data()))
      return Failed();
    fribidi_get_joining_types(text_.data(), n, joining_.data());
    fribidi_join_arabic(types_.data(), n, levels_.data(), joining_.data());
    constexpr FriBidiFlags kFlags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(kFlags, levels_.data(), n, joining_.data(), text_.data());
    if (!fribidi_reorder_line(kFlags, types_.data(), n, 0, direction, levels_.data(), text_.data(),
                              nullptr))
      return Failed();
    out_.resize(static_cast<std::size_t>(n) * 4 + 1);
    const FriBidiStrIndex bytes =
        fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, text_.data(), n, out_.data());
    out_.resize(static_cast<std::size_t>(bytes));
    return out_;
  }

 private:
  const std::string& Failed() {
    out_.clear();
    return out_;
  }

  std::vector<FriBidiChar> text_;
  std::vector<FriBidiCharType> types_;
  std::vector<FriBidiBracketType> brackets_;
  std::vector<FriBidiLevel> levels_;
  std::vector<FriBidiArabicProp> joining_;
  std::string out_;
};

void BM_PeerFriBidiArabicLine(benchmark::State& state) {
  const std::string line = benchinputs::ArabicLine();
  DirectFriBidi fribidi;
  // Same work, same result: the peer's output must be the game shaper's.
  if (fribidi.Shape(line) != platform::ArabicFixer::Fix(line, true, true))
    state.SkipWithError("the direct sequence shapes the line differently");
  for (auto _ : state) benchmark::DoNotOptimize(fribidi.Shape(line).data());
}
BENCHMARK(BM_PeerFriBidiArabicLine)->Unit(benchmark::kMicrosecond);

// Peers of the language-table parse on the same bytes: the table split at its line feeds and
// tabs into views of the cells (nothing copied), and the same split copying every cell into a
// string of its own.
void BM_PeerSplitLanguageTableIntoViews(benchmark::State& state) {
  const std::string data = benchinputs::LanguageTable();
  for (auto _ : state) {
    std::vector<std::string_view> cells;
    std::vector<std::size_t> rowStarts;
    const char* p = data.data();
    const char* const end = p + data.size();
    while (true) {
      rowStarts.push_back(cells.size());
      const auto* lf =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* lineEnd = lf ? lf : end;
      while (true) {
        const auto* tab =
            static_cast<const char*>(std::memchr(p, '\t', static_cast<std::size_t>(lineEnd - p)));
        const char* cellEnd = tab ? tab : lineEnd;
        cells.emplace_back(p, static_cast<std::size_t>(cellEnd - p));
        if (!tab) break;
        p = tab + 1;
      }
      if (!lf) break;
      p = lf + 1;
    }
    benchmark::DoNotOptimize(cells.data());
    benchmark::DoNotOptimize(rowStarts.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PeerSplitLanguageTableIntoViews)->Unit(benchmark::kMillisecond);

void BM_PeerSplitLanguageTableCopyingCells(benchmark::State& state) {
  const std::string data = benchinputs::LanguageTable();
  for (auto _ : state) {
    std::vector<std::vector<std::string>> rows(1);
    std::size_t cell = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
      const char c = data[i];
      if (c != '\t' && c != '\n') continue;
      rows.back().emplace_back(data, cell, i - cell);
      if (c == '\n') rows.emplace_back();
      cell = i + 1;
    }
    rows.back().emplace_back(data, cell);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_PeerSplitLanguageTableCopyingCells)->Unit(benchmark::kMillisecond);

}  // namespace
