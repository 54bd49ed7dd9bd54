#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/BidiLevels.h"

namespace platform {

// The Arabic shaping routine: turns text in logical (typing) order into the visual order a
// left-to-right renderer without its own shaping can draw, for Arabic and Persian script.
//
// Each line ("\n" separated) is handled on its own and line feeds stay where they are; a carriage
// return at the end of a line stays at its end. Within a line, letters take their contextual
// presentation forms (isolated, initial, medial, final, and the mandatory lam-alef ligatures),
// and the Unicode bidirectional algorithm orders the line, with the line's first strong letter
// deciding its base direction. So Latin words and numbers inside Arabic keep reading left to
// right while the Arabic around them reads right to left, and brackets in right-to-left runs are
// mirrored. Bidi control characters are consumed and do not reach the output.
//
// Input is UTF-8; ill-formed bytes become U+FFFD. Output is UTF-8.
//
// A fixer object keeps its working buffers from one text to the next, so a component that
// shapes every text it shows allocates only while its texts grow; the static Fix shapes with a
// fixer of its own.
class ArabicFixer {
 public:
  // `showTashkeel` false drops the Arabic diacritic marks (harakat, shadda, sukun, tanwin and
  // the Quranic marks). `useHinduNumbers` writes the digits 0 to 9 as Eastern Arabic digits.
  static std::string Fix(std::string_view text, bool showTashkeel = true,
                         bool useHinduNumbers = true);

  // The same shaping into `out` (replaced), with this fixer's buffers.
  void Shape(std::string_view text, bool showTashkeel, bool useHinduNumbers, std::string& out);

  // True for the diacritic marks that `showTashkeel` = false removes.
  static bool IsTashkeel(char32_t codePoint);

 private:
  void ShapeLine(std::string_view line, bool showTashkeel, bool useHinduNumbers, std::string& out);
  void AppendText(std::string& out, bool dropSpent) const;

  // One line's code points and FriBidi's per-character data, sized for the longest line yet.
  std::vector<std::uint32_t> text_;
  std::vector<std::uint32_t> types_;
  std::vector<std::uint32_t> brackets_;
  std::vector<signed char> levels_;
  std::vector<std::uint8_t> joining_;
  // Levels of the lines that need no general bidi routine.
  BidiLevels bidi_;
};

}  // namespace platform
