#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// The Unicode bidirectional algorithm's embedding levels for the common line: one without
// explicit embeddings, overrides or isolates, without paired brackets, boundary neutrals, tabs
// or paragraph separators. Such a line is a single run at the paragraph's level, so the weak,
// neutral and implicit rules are a few passes over an array; FriBidi's general routine builds
// and merges linked runs (and allocates them) for the same answer. Any other line is left to it.
class BidiLevels {
 public:
  // `text` and its FriBidi bidi types (`types`, `n` of them); `baseDirection` must come in as
  // FriBidi's "other neutral" paragraph direction and leaves as FriBidi would leave it. Writes
  // `levels` and returns true, or returns false (nothing written) when the line needs the
  // general routine.
  bool ResolvePlain(const std::uint32_t* text, const std::uint32_t* types, std::size_t n,
                    std::uint32_t& baseDirection, signed char* levels);

 private:
  // The working type of each character as the rules change it, kept between lines.
  std::vector<std::uint8_t> work_;
};

}  // namespace platform
