#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace nrbf {

// A growable array in fixed pages: appending never moves or copies what is stored, so a
// document's peak memory stays at its size (a vector would briefly hold old and new buffers,
// three times the data), and indexing is a shift and a mask.
template <class T>
class PagedVector {
 public:
  static constexpr std::size_t kPageBits = 9;
  static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) { return pages_[i >> kPageBits][i & (kPageSize - 1)]; }
  const T& operator[](std::size_t i) const { return pages_[i >> kPageBits][i & (kPageSize - 1)]; }

  void push_back(T value) {
    if ((size_ & (kPageSize - 1)) == 0 && (size_ >> kPageBits) == pages_.size()) AddPage();
    (*this)[size_++] = value;
  }
  // Grows by default values.
  void resize(std::size_t n) {
    while (size_ < n) push_back(T{});
  }

 private:
  void AddPage() { pages_.push_back(std::make_unique<T[]>(kPageSize)); }

  std::vector<std::unique_ptr<T[]>> pages_;
  std::size_t size_ = 0;
};

}  // namespace nrbf
