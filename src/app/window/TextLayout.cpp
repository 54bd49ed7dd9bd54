#include "app/window/TextLayout.h"

#include "app/window/FontAtlas.h"

namespace app {

std::vector<std::string> BreakLines(FontAtlas& font, const std::string& text, float pixelSize,
                                    float width, bool wrap) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto nl = text.find('\n', start);
    std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (!wrap || font.Measure(para, pixelSize) <= width) {
      lines.push_back(para);
    } else {
      std::string line;
      std::size_t i = 0;
      while (i <= para.size()) {
        auto sp = para.find(' ', i);
        std::string word = para.substr(i, sp == std::string::npos ? std::string::npos : sp - i);
        std::string trial = line.empty() ? word : line + " " + word;
        if (!line.empty() && font.Measure(trial, pixelSize) > width) {
          lines.push_back(line);
          line = word;
        } else {
          line = trial;
        }
        if (sp == std::string::npos) break;
        i = sp + 1;
      }
      lines.push_back(line);
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace app
