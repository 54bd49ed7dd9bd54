#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <stb_truetype.h>

namespace app {

// Glyphs rasterised on demand from TrueType fonts into one alpha atlas texture. Fonts are tried
// in order, so a Latin font first and an Arabic one after gives both scripts (the text arrives
// already shaped into presentation forms and in visual order).
class FontAtlas {
 public:
  struct Glyph {
    float u0, v0, u1, v1;  // atlas coordinates
    float x0, y0, x1, y1;  // quad relative to the pen at the baseline, in bake pixels, y down
    float advance;
  };

  static constexpr float kBakePixels = 40.0f;

  FontAtlas() = default;
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The UI's fonts as fontconfig finds them on this system, in the order Load tries them: the
  // Latin UI face, one with Arabic letters (the table's right-to-left language), a broad
  // fallback. `arabicMissing` is set when no font with the Arabic presentation forms is found.
  struct SystemFonts {
    std::vector<std::string> files;
    bool arabicMissing = false;
  };
  static SystemFonts FindSystemFonts();
  static constexpr const char* kArabicMissingMessage =
      "no installed font has Arabic letters: Arabic text will show as boxes (install the "
      "fonts-noto-core package)";

  // Loads every font file that exists; false when none does.
  bool Load(const std::vector<std::string>& paths, std::string& error);
  const Glyph& GlyphFor(std::uint32_t codepoint);
  // Width of a line at `pixelSize`.
  float Measure(std::string_view utf8, float pixelSize);
  float ascent(float pixelSize) const { return ascent_ * pixelSize / kBakePixels; }
  float lineHeight(float pixelSize) const { return lineGap_ * pixelSize / kBakePixels; }
  // Uploads glyphs added since the last call; binds nothing.
  GLuint texture();

  static std::vector<std::uint32_t> Decode(std::string_view utf8);

 private:
  struct Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float scale = 1;
  };
  bool Place(int w, int h, int& x, int& y);

  static constexpr int kSize = 1024;
  std::vector<Font> fonts_;
  std::vector<unsigned char> pixels_ = std::vector<unsigned char>(kSize * kSize, 0);
  std::unordered_map<std::uint32_t, Glyph> glyphs_;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  bool dirty_ = true;
  GLuint texture_ = 0;
  float ascent_ = 0, lineGap_ = 0;
};

}  // namespace app
