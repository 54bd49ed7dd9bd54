#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::painting {

// Counts the RGBA8 texels whose alpha is at or above 128 (the high bit of every fourth byte).
// The work is a compare and a population count over the mask's bytes; the widest vector unit
// the processor has does it, chosen when the program runs, since one build serves every
// processor of its architecture.
class AlphaCount {
 public:
  enum class Path { Portable, Sse2, Avx2, Neon };

  // The path Count takes on this processor.
  static Path Best();
  // Whether this processor can run `path`.
  static bool Available(Path path);
  static const char* Name(Path path);

  // `rgba` holds whole texels (its size a multiple of 4; a partial texel at the end is ignored).
  static std::size_t Count(std::span<const std::uint8_t> rgba);
  // The same count by a given path, which must be Available.
  static std::size_t Count(std::span<const std::uint8_t> rgba, Path path);
};

}  // namespace platform::painting
