#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class FontAtlas;

// Line breaking and alignment of a label's text, which arrives in visual order: right-to-left
// texts were already shaped and reordered by the game's fixers, so the layout never reorders
// letters, it only decides where lines break and on which side they sit.
class TextLayout {
 public:
  using Measure = std::function<float(std::string_view)>;

  // True when the text holds right-to-left letters (Hebrew, Arabic and their presentation
  // forms). Such a label reads from the right: its lines start at the right edge and a long line
  // gives its leftmost words (the last ones read) to the next line.
  static bool IsRightToLeft(std::string_view text);

  // Splits `text` into lines: at each "\n" (a "\r" before it is dropped), and, with `wrap`, at
  // spaces wherever a line would grow wider than `width`. A right-to-left text fills each line
  // from its right end, so the words that overflow are the leftmost ones. A single word wider
  // than `width` keeps a line of its own.
  static std::vector<std::string> BreakLines(std::string_view text, float width, bool wrap,
                                             bool rightToLeft, const Measure& measure);

  // Horizontal place of a line: 0 left, 1 centre, 2 right. Right-to-left labels read from the
  // right, so a left-aligned one is drawn right-aligned; centred and right stay.
  static int Column(int authoredColumn, bool rightToLeft) {
    return rightToLeft && authoredColumn == 0 ? 2 : authoredColumn;
  }
};

// How the window breaks a label's text into lines at `pixelSize`: TextLayout::BreakLines with the
// text's own direction. Used by the renderer and by the layout checks, so both see the same
// lines.
std::vector<std::string> BreakLines(FontAtlas& font, const std::string& text, float pixelSize,
                                    float width, bool wrap);

}  // namespace app
