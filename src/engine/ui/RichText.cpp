/*
 * Turns tagged text into styled runs in one scan, with parallel stacks for styles and open tag
 * kinds. Characters gather in a buffer that becomes a run when an accepted tag changes the style,
 * and once more at the end. A rejected tag falls through to plain text, so parsing has no error
 * result. Stripping joins the runs of the same parse, so both agree on what counts as a tag.
 */
#include "engine/ui/RichText.h"

#include <cstdlib>

namespace engine {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Style {
  bool bold = false;
  bool italic = false;
  Color color;
  float size = 0;
};

}  // namespace

// Drops one surrounding pair of double quotes, then takes a hash with 6 or 8 hex digits or an
// exact, case-sensitive name. Other input gives nullopt, which makes the parser leave the tag in
// the text.
std::optional<Color> ParseHtmlColor(std::string_view v) {
  if (!v.empty() && v.front() == '"' && v.size() >= 2 && v.back() == '"')
    v = v.substr(1, v.size() - 2);
  if (!v.empty() && v[0] == '#') {
    v.remove_prefix(1);
    if (v.size() != 6 && v.size() != 8) return std::nullopt;
    // Alpha starts at 1, so six digits give an opaque colour: FF8000 becomes 1, 128 / 255 = 0.502,
    // 0 and alpha 1.
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size() / 2; ++i) {
      int hi = HexDigit(v[i * 2]), lo = HexDigit(v[i * 2 + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color(c[0], c[1], c[2], c[3]);
  }
  struct Named {
    std::string_view name;
    Color color;
  };
  static const Named kNames[] = {
      {"black", {0, 0, 0, 1}},      {"white", {1, 1, 1, 1}},         {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},          {"yellow", {1, 1, 0, 1}},
      {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"cyan", {0, 1, 1, 1}}};
  for (const auto& n : kNames)
    if (n.name == v) return n.color;
  return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, float baseSize) {
  // The base style at the bottom is not popped: this stack holds one entry more than the open
  // list, so back() is valid throughout.
  std::vector<Style> stack{{false, false, baseColor, baseSize}};
  std::vector<char> open;  // tag kinds in stack order: 'b', 'i', 'c', 's'
  std::vector<TextRun> runs;
  std::string current;
  auto flush = [&] {
    if (current.empty()) return;
    const Style& s = stack.back();
    runs.push_back({current, s.bold, s.italic, s.color, s.size});
    current.clear();
  };

  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      std::size_t end = text.find('>', i);
      if (end != std::string_view::npos) {
        std::string_view tag = text.substr(i + 1, end - i - 1);
        bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        std::string_view name = tag.substr(0, tag.find('='));
        std::string_view value =
            tag.find('=') == std::string_view::npos ? "" : tag.substr(tag.find('=') + 1);
        char kind = name == "b"       ? 'b'
                    : name == "i"     ? 'i'
                    : name == "color" ? 'c'
                    : name == "size"  ? 's'
                                      : 0;
        bool handled = false;
        // Only the innermost open tag can be closed. With b and then i open, a closing b stays in
        // the text and both styles continue.
        if (kind && closing && value.empty() && !open.empty() && open.back() == kind) {
          flush();
          stack.pop_back();
          open.pop_back();
          handled = true;
        } else if (kind && !closing) {
          // Starting from a copy of the current style lets nested tags add up; the copy is dropped
          // if the value is rejected.
          Style next = stack.back();
          bool ok = true;
          if (kind == 'b' || kind == 'i') {
            ok = value.empty();
            (kind == 'b' ? next.bold : next.italic) = true;
          }
          if (kind == 'c') {
            auto c = ParseHtmlColor(value);
            ok = c.has_value();
            if (ok) next.color = *c;
          }
          if (kind == 's') {
            // strtof needs a terminated string, which a view does not promise. It must also stop
            // at the terminator, so 12 is accepted and 12px is not.
            std::string v(value);
            char* endp = nullptr;
            float size = std::strtof(v.c_str(), &endp);
            ok = !v.empty() && endp && *endp == '\0' && size > 0;
            if (ok) next.size = size;
          }
          if (ok) {
            // The text gathered so far belongs to the old style, so it has to go out before the
            // push.
            flush();
            stack.push_back(next);
            open.push_back(kind);
            handled = true;
          }
        }
        if (handled) {
          i = end + 1;
          continue;
        }
      }
    }
    // Only one character is consumed, so a valid tag that starts after a stray opening bracket is
    // still found.
    current.push_back(text[i]);
    ++i;
  }
  flush();
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (const TextRun& r : ParseRichText(text, Color::white(), 1)) out += r.text;
  return out;
}

}  // namespace engine
