#include <benchmark/benchmark.h>

#include <string>

#include "BenchInputs.h"
#include "game/localization/LanguageTable.h"
#include "game/localization/LocalizationKey.h"
#include "platform/text/ArabicFixer.h"

using game::LanguageTableParse;
using game::LowerCaseKeyInto;
using game::ParseLanguageTable;

namespace {

using benchinputs::LanguageTable;

void BM_ParseLanguageTable(benchmark::State& state) {
  const std::string data = LanguageTable();
  for (auto _ : state) {
    LanguageTableParse parse = ParseLanguageTable(data);
    benchmark::DoNotOptimize(parse);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.counters["table_bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_ParseLanguageTable)->Unit(benchmark::kMillisecond);

// The lookup path of a text component: lower-case the key into a reused buffer, find the row.
void BM_LanguageTableLookup(benchmark::State& state) {
  const LanguageTableParse parse = ParseLanguageTable(LanguageTable());
  const std::string key = "INSTRUCTION MESSAGE NUMBER 2500";
  std::string buffer;
  for (auto _ : state) {
    LowerCaseKeyInto(key, buffer);
    auto it = parse.table.localizedTexts.find(buffer);
    benchmark::DoNotOptimize(it->second.Text(4));
  }
}
BENCHMARK(BM_LanguageTableLookup);

void BM_ShapeArabicLine(benchmark::State& state) {
  const std::string line = benchinputs::ArabicLine();
  // A fixer kept from one text to the next, as a label's component keeps it.
  platform::ArabicFixer fixer;
  std::string shaped;
  for (auto _ : state) {
    fixer.Shape(line, true, true, shaped);
    benchmark::DoNotOptimize(shaped.data());
  }
}
BENCHMARK(BM_ShapeArabicLine)->Unit(benchmark::kMicrosecond);

}  // namespace
