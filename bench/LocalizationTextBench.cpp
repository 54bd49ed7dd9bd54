#include <benchmark/benchmark.h>

#include <string>

#include "game/localization/LanguageTable.h"
#include "game/localization/LocalizationKey.h"
#include "platform/text/ArabicFixer.h"

namespace {

// 5,000 rows in 8 languages, about 1.5 MB, with Arabic in one column.
std::string MakeTable() {
  std::string data = "Key\tEnglish\tFrench\tGerman\tArabic -1\tSpanish\tRussian\tTurkish";
  const std::string arabic =
      "\xD9\x84\xD8\xA7 \xD9\x8A\xD9\x88\xD8\xAC\xD8\xAF \xD9\x85\xD8\xA7\xD9\x84 "
      "\xD9\x83\xD8\xA7\xD9\x81";
  for (int row = 0; row < 5000; ++row) {
    const std::string key = "Instruction message number " + std::to_string(row);
    data += "\n" + key;
    for (int l = 1; l < 8; ++l) {
      data += '\t';
      data += l == 4 ? arabic : "Translated text of the message " + std::to_string(row);
    }
  }
  return data;
}

void BM_ParseLanguageTable(benchmark::State& state) {
  const std::string data = MakeTable();
  for (auto _ : state) {
    LanguageTableParse parse = ParseLanguageTable(data);
    benchmark::DoNotOptimize(parse);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ParseLanguageTable)->Unit(benchmark::kMillisecond);

// The lookup path of a text component: lower-case the key into a reused buffer, find the row.
void BM_LanguageTableLookup(benchmark::State& state) {
  const LanguageTableParse parse = ParseLanguageTable(MakeTable());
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
  // About 100 characters: Arabic words with a number and a Latin word inside.
  std::string line;
  const std::string word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ";  // 6 characters
  while (line.size() < 2 * 80) line += word;
  line += "Tank 42 ";
  line += word + word;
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
