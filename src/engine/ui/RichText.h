#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

// A run of text with one style, for front ends drawing rich-text labels.
struct TextRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  Color color;
  float size = 0;
};

// Splits text with <b>, <i>, <color=#RRGGBB[AA]|name> and <size=N> tags (and their closing
// tags) into styled runs. Tags that are not understood, and closing tags without an opening one,
// stay in the text as written.
std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, float baseSize);
// The text without the tags ParseRichText understands.
std::string StripRichText(std::string_view text);
std::optional<Color> ParseHtmlColor(std::string_view value);

}  // namespace engine
