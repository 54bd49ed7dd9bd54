/*
 * Decides a label's reading direction and cuts its text into lines. The free BreakLines finds the
 * direction with IsRightToLeft and supplies the font's measuring function; TextLayout::BreakLines
 * then splits the text into paragraphs and sends those that are too wide to WrapParagraph. Widths
 * come only from the Measure callback, so the breaking itself needs no font.
 */
#include "app/window/TextLayout.h"

#include "app/window/FontAtlas.h"
#include "platform/text/Utf8.h"

namespace app {

namespace {

bool IsRightToLeftLetter(char32_t c) {
  // Arabic-Indic digits lie in the block but are numbers, not letters.
  if ((c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9)) return false;
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFC);
}

// Splits at every single space, so "a  b" gives "a", "" and "b", and joining with one space
// restores the original spacing. Empty input gives one empty word. The views point into the
// paragraph's text.
std::vector<std::string_view> Words(std::string_view para) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (true) {
    const std::size_t sp = para.find(' ', i);
    words.push_back(para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i));
    if (sp == std::string_view::npos) break;
    i = sp + 1;
  }
  return words;
}

// Greedy fill: each word joins the line unless that makes it too wide. If two words fit, "a b c"
// becomes "a b", "c" from the left, but "b c", "a" from the right; words keep their visual order
// within a line.
void WrapParagraph(std::string_view para, float width, bool rightToLeft,
                   const TextLayout::Measure& measure, std::vector<std::string>& lines) {
  const std::vector<std::string_view> words = Words(para);
  const std::size_t n = words.size();
  std::string line;
  // Not the same as a non-empty line: a leading space makes the first word empty, and that space
  // must be kept.
  bool started = false;
  for (std::size_t k = 0; k < n; ++k) {
    // Reading order: from the right end of a right-to-left line.
    const std::string_view word = words[rightToLeft ? n - 1 - k : k];
    std::string trial;
    if (!started)
      trial = std::string(word);
    else if (rightToLeft)
      trial = std::string(word) + " " + line;
    else
      trial = line + " " + std::string(word);
    if (started && measure(trial) > width) {
      lines.push_back(std::move(line));
      line = std::string(word);
    } else {
      line = std::move(trial);
    }
    started = true;
  }
  lines.push_back(std::move(line));
}

}  // namespace

bool TextLayout::IsRightToLeft(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII bytes hold no right-to-left letters, so they are skipped without decoding.
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;
      continue;
    }
    char32_t c = 0;
    bool valid = false;
    pos += platform::Utf8::DecodeOne(text, pos, c, valid);
    if (valid && IsRightToLeftLetter(c)) return true;
  }
  return false;
}

std::vector<std::string> TextLayout::BreakLines(std::string_view text, float width, bool wrap,
                                                bool rightToLeft, const Measure& measure) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text.find('\n', start);
    std::string_view para =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (!wrap || measure(para) <= width)
      lines.emplace_back(para);
    else
      WrapParagraph(para, width, rightToLeft, measure, lines);
    // Checked after adding the line, so empty text still gives one empty line and "a\n" gives "a"
    // and "".
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

std::vector<std::string> BreakLines(FontAtlas& font, const std::string& text, float pixelSize,
                                    float width, bool wrap) {
  // One direction serves the whole text: a single right-to-left letter makes every paragraph wrap
  // from the right.
  return TextLayout::BreakLines(
      text, width, wrap, TextLayout::IsRightToLeft(text),
      [&](std::string_view line) { return font.Measure(line, pixelSize); });
}

}  // namespace app
