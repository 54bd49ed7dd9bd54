#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace game {

// One row of the language table: the texts of one key, by language column (column 0, the key
// as written, first).
struct LocalizedTexts {
  // The row's cells up to the number of languages. Cells the row does not have are not stored,
  // so a short row costs no more than its own text; Text() reads them as "".
  std::vector<std::string> texts;

  // The text for language column `language`; "" when the row has no such cell.
  const std::string& Text(std::size_t language) const {
    static const std::string kEmpty;
    return language < texts.size() ? texts[language] : kEmpty;
  }
};

}  // namespace game
