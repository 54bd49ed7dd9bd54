/*
 * Hash index over language rows, built to take thousands of them in one go and then answer
 * lookups. A new key passes through FindSlot, which makes room and picks a slot, then StoreKey and
 * ChunkWithRoom, which give the row its memory, and last Insert, which enters it in the list and
 * the index. Slots hold row numbers plus one, so growing the index moves no row. Keys are hashed
 * and compared byte for byte, so callers must pass them already lower-cased.
 */
#include "game/localization/LocalizedTextsMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace game {

namespace {

constexpr std::size_t kFirstSlots = 16;
constexpr std::size_t kFirstChunkRows = 64;
constexpr std::size_t kFirstKeyBlock = 4096;

}  // namespace

// Key bytes are copied into this map's own blocks, while the copied cells go on sharing the
// language table's text with `other`.
LocalizedTextsMap::LocalizedTextsMap(const LocalizedTextsMap& other) {
  reserve(other.size());
  for (const value_type& row : other) try_emplace(row.first, row.second);
}

LocalizedTextsMap& LocalizedTextsMap::operator=(const LocalizedTextsMap& other) {
  if (this != &other) {
    // The copy is complete before anything here is replaced, so an allocation that throws leaves
    // this map as it was.
    LocalizedTextsMap copy(other);
    *this = std::move(copy);
  }
  return *this;
}

std::uint64_t LocalizedTextsMap::Hash(std::string_view key) {
  // Eight bytes at a time, each word mixed in by a multiply and a shift: keys are a few words
  // long, and a table holds thousands of them.
  constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
  // Seeding with the length keeps keys apart that differ only in trailing zero bytes, which would
  // otherwise fill the same word.
  std::uint64_t hash = (key.size() + 1) * kMix;
  const char* p = key.data();
  std::size_t left = key.size();
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    hash = (hash ^ word) * kMix;
    hash ^= hash >> 29;
  }
  if (left > 0) {
    // The last eight bytes of a longer key (overlapping the words before), or the bytes one by
    // one.
    std::uint64_t word = 0;
    // An 11-byte key has 3 bytes left here and rereads bytes 3 to 10 as one word; a 3-byte key
    // must be gathered singly, since an eight-byte read would run past its end.
    if (key.size() >= 8) {
      std::memcpy(&word, key.data() + key.size() - 8, sizeof word);
    } else {
      for (std::size_t i = 0; i < left; ++i)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
    hash = (hash ^ word) * kMix;
    hash ^= hash >> 29;
  }
  hash *= 0xBF58476D1CE4E5B9ULL;
  return hash ^ (hash >> 32);
}

void LocalizedTextsMap::reserve(std::size_t rows, std::size_t keyBytes) {
  if (rows > rows_.size()) {
    // Only the pointer list is sized here; the rows themselves go into a chunk.
    rows_.reserve(rows);
    // One chunk with room for every row still to come.
    const std::size_t needed = rows - rows_.size();
    // Only the last chunk is ever filled, so it alone must have the room.
    if (chunks_.empty() || chunks_.back()->rows.capacity() - chunks_.back()->rows.size() < needed) {
      auto chunk = std::make_unique<Chunk>();
      chunk->rows.reserve(needed);
      chunks_.push_back(std::move(chunk));
    }
    // 1000 rows ask for 2000 slots, rounded up to 2048; the probing masks need a power of two.
    if (slots_.size() < 2 * rows) Rehash(std::bit_ceil(2 * rows));
  }
  if (keyBytes > keyBlockSize_ - keyBlockUsed_) {
    keyBlocks_.push_back(std::make_unique<char[]>(keyBytes));
    keyBlockSize_ = keyBytes;
    keyBlockUsed_ = 0;
  }
}

void LocalizedTextsMap::clear() {
  rows_.clear();
  slots_.clear();
  chunks_.clear();
  keyBlocks_.clear();
  // With both at zero the next non-empty key allocates a block instead of writing into a freed
  // one.
  keyBlockUsed_ = keyBlockSize_ = 0;
}

bool LocalizedTextsMap::Lookup(std::string_view key, std::size_t& row) const {
  // Without slots the mask below would wrap around and the probe would read outside the array.
  if (slots_.empty()) return false;
  const std::uint64_t hash = Hash(key);
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash);
  // The high half of the hash picks the starting slot and the low half is the tag, so keys that
  // start at the same slot still mostly differ in tag and skip the string comparison.
  for (std::size_t i = static_cast<std::size_t>(hash >> 32) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.row == 0) return false;
    if (s.hash == tag && rows_[s.row - 1]->first == key) {
      row = s.row - 1;
      return true;
    }
  }
}

LocalizedTextsMap::iterator LocalizedTextsMap::find(std::string_view key) {
  std::size_t row = 0;
  return Lookup(key, row) ? At(rows_.data() + row) : end();
}

LocalizedTextsMap::const_iterator LocalizedTextsMap::find(std::string_view key) const {
  std::size_t row = 0;
  return Lookup(key, row) ? const_iterator(rows_.data() + row) : end();
}

bool LocalizedTextsMap::FindSlot(std::string_view key, std::uint64_t hash, std::size_t& slot) {
  // Growing comes before probing, so the slot handed back stays right for Insert. 16 slots take 8
  // rows; the ninth needs 18 and doubles them to 32. Staying at most half full also guarantees the
  // empty slot that ends a probe.
  if (2 * (rows_.size() + 1) > slots_.size()) Rehash(std::max(kFirstSlots, 2 * slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  const auto tag = static_cast<std::uint32_t>(hash);
  for (std::size_t i = static_cast<std::size_t>(hash >> 32) & mask;; i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.row == 0) {
      slot = i;
      return false;
    }
    if (s.hash == tag && rows_[s.row - 1]->first == key) {
      slot = i;
      return true;
    }
  }
}

// `slotCount` must be a power of two larger than the number of rows. Hashes are computed again
// from the keys because a slot keeps only the low half, and no keys are compared because the rows
// are already distinct.
void LocalizedTextsMap::Rehash(std::size_t slotCount) {
  std::vector<Slot> slots(slotCount);
  const std::size_t mask = slotCount - 1;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const std::uint64_t hash = Hash(rows_[r]->first);
    std::size_t i = static_cast<std::size_t>(hash >> 32) & mask;
    while (slots[i].row != 0) i = (i + 1) & mask;
    slots[i] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(r + 1)};
  }
  slots_ = std::move(slots);
}

std::string_view LocalizedTextsMap::StoreKey(std::string_view key) {
  if (key.empty()) return {};
  if (key.size() > keyBlockSize_ - keyBlockUsed_) {
    // Blocks double from 4096 bytes to 8192, 16384 and so on, unless one key needs more. Earlier
    // blocks stay where they are, because the rows' keys are views into them.
    const std::size_t size = std::max({key.size(), kFirstKeyBlock, 2 * keyBlockSize_});
    keyBlocks_.push_back(std::make_unique<char[]>(size));
    keyBlockSize_ = size;
    keyBlockUsed_ = 0;
  }
  char* at = keyBlocks_.back().get() + keyBlockUsed_;
  std::memcpy(at, key.data(), key.size());
  keyBlockUsed_ += key.size();
  return {at, key.size()};
}

LocalizedTextsMap::Chunk& LocalizedTextsMap::ChunkWithRoom() {
  if (chunks_.empty() || chunks_.back()->rows.size() == chunks_.back()->rows.capacity()) {
    // A full chunk is followed by a new one, since growing it would move rows that rows_ points
    // to. Chunks hold 64, 64, 128, then 256 rows, doubling the total each time after the first.
    const std::size_t rows = std::max(kFirstChunkRows, rows_.size());
    auto chunk = std::make_unique<Chunk>();
    chunk->rows.reserve(rows);
    chunks_.push_back(std::move(chunk));
  }
  return *chunks_.back();
}

LocalizedTextsMap::iterator LocalizedTextsMap::Insert(std::size_t slot, std::uint64_t hash,
                                                      value_type& row) {
  // `slot` must come from FindSlot with no rehash in between. Pushing first makes the new size the
  // row's number plus one, as the slot stores it. The push may also move the pointer list, which
  // invalidates older iterators but not references to rows.
  rows_.push_back(&row);
  slots_[slot] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(rows_.size())};
  return At(rows_.data() + rows_.size() - 1);
}

}  // namespace game
