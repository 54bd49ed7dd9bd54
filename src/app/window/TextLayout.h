#pragma once

#include <string>
#include <vector>

namespace app {

class FontAtlas;

// How the window breaks a label's text into lines: at explicit line breaks, then, when `wrap`
// is set, greedily at spaces so each line fits `width` pixels at `pixelSize`. A single word wider
// than `width` stays whole on its line. Used by the renderer and by the layout checks, so both
// see the same lines.
std::vector<std::string> BreakLines(FontAtlas& font, const std::string& text, float pixelSize,
                                    float width, bool wrap);

}  // namespace app
