#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// A parsed language table's text, kept once, and where each row's cells lie in it: the rows
// refer to it instead of holding a string per cell.
struct LanguageTableText {
  std::string text;
  // Begin and end offsets of every stored cell, the rows' cells one after the other.
  std::vector<std::uint32_t> bounds;
};

// One row of the language table: the texts of one key, by language column (column 0, the key
// as written, first).
struct LocalizedTexts {
  // The row's cells up to the number of languages, as views of the table's text (valid while
  // the row lives). Cells the row does not have are not stored, so a short row costs no more
  // than its own text; Text() reads them as "".
  class Cells {
   public:
    class Iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = std::string_view;
      using difference_type = std::ptrdiff_t;
      using pointer = void;
      using reference = std::string_view;
      Iterator() = default;
      Iterator(const Cells* cells, std::size_t i) : cells_(cells), i_(i) {}
      std::string_view operator*() const { return (*cells_)[i_]; }
      Iterator& operator++() {
        ++i_;
        return *this;
      }
      Iterator operator++(int) {
        Iterator before = *this;
        ++i_;
        return before;
      }
      bool operator==(const Iterator& other) const { return i_ == other.i_; }

     private:
      const Cells* cells_ = nullptr;
      std::size_t i_ = 0;
    };

    using value_type = std::string_view;
    using size_type = std::size_t;
    using iterator = Iterator;
    using const_iterator = Iterator;

    Cells() = default;
    Cells(std::shared_ptr<const LanguageTableText> table, std::uint32_t first, std::uint32_t count)
        : table_(std::move(table)), first_(first), count_(count) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t i) const {
      const std::uint32_t* b = table_->bounds.data() + 2 * (first_ + i);
      return std::string_view(table_->text).substr(b[0], b[1] - b[0]);
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, count_}; }

   private:
    std::shared_ptr<const LanguageTableText> table_;
    std::uint32_t first_ = 0;
    std::uint32_t count_ = 0;
  };

  Cells texts;

  // The text for language column `language`; "" when the row has no such cell.
  std::string_view Text(std::size_t language) const {
    return language < texts.size() ? texts[language] : std::string_view();
  }
};

}  // namespace game
