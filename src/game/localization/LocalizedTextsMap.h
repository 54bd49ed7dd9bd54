#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/localization/LocalizedTexts.h"

namespace game {

// The rows of language tables by lower-cased key. A table of thousands of rows is read in one
// go, so the map is built for that: keys are copied into large blocks of its own, rows live in
// chunks that never move (a pointer or reference to a row stays valid until clear() or the map
// is destroyed, however many rows join later), and the index is one open-addressed array of row
// numbers. Iteration visits the rows in the order they were added. Rows are never removed one
// by one.
class LocalizedTextsMap {
 public:
  using key_type = std::string_view;
  using mapped_type = LocalizedTexts;
  using value_type = std::pair<const std::string_view, LocalizedTexts>;
  using size_type = std::size_t;

  template <bool Const>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = LocalizedTextsMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;

    Iterator() = default;
    Iterator(value_type* const* at) : at_(at) {}  // NOLINT: from the row list
    // A mutable iterator converts to a constant one.
    template <bool C = Const, typename = std::enable_if_t<C>>
    Iterator(const Iterator<false>& other) : at_(other.at_) {}  // NOLINT: as the standard ones

    reference operator*() const { return **at_; }
    pointer operator->() const { return *at_; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class LocalizedTextsMap;
    friend class Iterator<!Const>;
    value_type* const* at_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  LocalizedTextsMap() = default;
  LocalizedTextsMap(LocalizedTextsMap&&) noexcept = default;
  LocalizedTextsMap& operator=(LocalizedTextsMap&&) noexcept = default;
  LocalizedTextsMap(const LocalizedTextsMap& other);
  LocalizedTextsMap& operator=(const LocalizedTextsMap& other);
  ~LocalizedTextsMap() = default;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // Room for `rows` rows whose keys take `keyBytes` bytes in all, so that reading a table of
  // known size allocates a few blocks and no more.
  void reserve(std::size_t rows, std::size_t keyBytes = 0);
  void clear();

  iterator begin() { return rows_.data(); }
  iterator end() { return rows_.data() + rows_.size(); }
  const_iterator begin() const { return rows_.data(); }
  const_iterator end() const { return rows_.data() + rows_.size(); }

  iterator find(std::string_view key);
  const_iterator find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }

  // Adds a row under `key` made from `args` unless the key has one; the iterator points to the
  // key's row either way, and the flag tells whether it was added.
  template <class... Args>
  std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args) {
    const std::uint64_t hash = Hash(key);
    std::size_t slot = 0;
    if (FindSlot(key, hash, slot)) return {At(rows_.data() + Row(slot)), false};
    value_type& row = NewRow(key, std::forward<Args>(args)...);
    return {Insert(slot, hash, row), true};
  }

 private:
  struct Slot {
    std::uint32_t hash = 0;  // the key's hash, low bits
    std::uint32_t row = 0;   // index into rows_ plus 1; 0 for an empty slot
  };
  struct Chunk {
    std::vector<value_type> rows;  // never grown past its reserved capacity
  };

  static std::uint64_t Hash(std::string_view key);
  static iterator At(value_type* const* at) { return iterator(at); }
  std::size_t Row(std::size_t slot) const { return slots_[slot].row - 1; }
  // Finds the key's slot (true), or the empty slot where it would go (false, after making room).
  bool FindSlot(std::string_view key, std::uint64_t hash, std::size_t& slot);
  bool Lookup(std::string_view key, std::size_t& row) const;
  std::string_view StoreKey(std::string_view key);
  Chunk& ChunkWithRoom();
  template <class... Args>
  value_type& NewRow(std::string_view key, Args&&... args) {
    Chunk& chunk = ChunkWithRoom();
    return chunk.rows.emplace_back(std::piecewise_construct, std::forward_as_tuple(StoreKey(key)),
                                   std::forward_as_tuple(std::forward<Args>(args)...));
  }
  iterator Insert(std::size_t slot, std::uint64_t hash, value_type& row);
  void Rehash(std::size_t slotCount);

  std::vector<value_type*> rows_;  // in the order they were added
  std::vector<Slot> slots_;        // a power of two in size, at most half full
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::vector<std::unique_ptr<char[]>> keyBlocks_;
  std::size_t keyBlockUsed_ = 0;
  std::size_t keyBlockSize_ = 0;
};

}  // namespace game
