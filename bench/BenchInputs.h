#pragma once

// Inputs shared by a figure's benchmark and its peers, so both work on the same bytes.

#include <string>

namespace benchinputs {

// 5,000 rows in 8 languages, about 1.5 MB, with Arabic in one column. tools/bench builds the
// same table for its Python peer; the byte count (a counter of the parse benchmark) tells
// whether the two still agree.
inline std::string LanguageTable() {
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

// About 100 characters: Arabic words with a number and a Latin word inside.
inline std::string ArabicLine() {
  std::string line;
  const std::string word = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ";  // 6 characters
  while (line.size() < 2 * 80) line += word;
  line += "Tank 42 ";
  line += word + word;
  return line;
}

}  // namespace benchinputs
