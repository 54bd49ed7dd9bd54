#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::painting {

// A compact form for a mask's texels, which come in long runs of equal units (untouched rust,
// ground-bare metal, a full coat) between stretches of different ones. The stream is a sequence
// of blocks, each a header varint h (LEB128) and its units: (h >> 1) + 1 units follow as they
// are when h is even, one unit repeated that many times when h is odd.
class RunLength {
 public:
  // Appends `data` (a whole number of `unit`-byte units) to `out`.
  static void Encode(std::span<const std::uint8_t> data, std::size_t unit, std::string& out);
  // Decodes exactly `units` units of `unit` bytes from the front of `in`, which it advances.
  // Nothing (with `why`) when the stream ends early, holds more than `units`, or a header does
  // not fit.
  static std::optional<std::string> Decode(std::string_view& in, std::size_t unit,
                                           std::size_t units, std::string* why);
};

}  // namespace platform::painting
