/*
 * Loads font files and rasterises glyphs one at a time into a CPU-side bitmap that is copied to a
 * GL texture. Load must succeed before a glyph or a measurement is asked for, because GlyphFor
 * falls back on the first loaded font. GlyphFor caches its results and marks the bitmap dirty when
 * it draws into it, and texture() uploads a dirty bitmap. A batch must therefore look up its
 * glyphs before it calls texture(), or the new ones are missing from what it draws.
 */
#include "app/window/FontAtlas.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace app {

#ifdef __EMSCRIPTEN__

// A page has no font configuration: the browser build packs these files (src/app/web).
FontAtlas::SystemFonts FontAtlas::FindSystemFonts() {
  return {
      {"/fonts/DejaVuSans.ttf", "/fonts/NotoSansArabic-Regular.ttf", "/fonts/NotoSans-Regular.ttf"},
      false};
}

#else

namespace {

// Letters the Arabic column of the language table arrives in, already shaped into presentation
// forms: alef, lam at the start of a word, and the lam-alef ligature.
constexpr FcChar32 kArabicForms[] = {0xFE8D, 0xFEDF, 0xFEFB};

struct FcPatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, FcPatternDeleter>;

bool HasArabic(const FcPattern* font) {
  FcCharSet* chars = nullptr;
  // The charset is borrowed from the pattern and must not be destroyed here. A font lacking even
  // one of the three forms does not count as Arabic.
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch || !chars) return false;
  return std::all_of(std::begin(kArabicForms), std::end(kArabicForms),
                     [chars](FcChar32 c) { return FcCharSetHasChar(chars, c) == FcTrue; });
}

// fontconfig's best match for a pattern such as "DejaVu Sans" or "sans-serif:lang=ar".
PatternPtr Match(FcConfig* config, const char* name) {
  PatternPtr pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
  if (!pattern) return nullptr;
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  return PatternPtr(FcFontMatch(config, pattern.get(), &result));
}

std::string FileOf(const FcPattern* font) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) return {};
  return reinterpret_cast<const char*>(file);
}

}  // namespace

FontAtlas::SystemFonts FontAtlas::FindSystemFonts() {
  SystemFonts out;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    out.arabicMissing = true;
    return out;
  }
  bool arabic = false;
  for (const char* name : {"DejaVu Sans", "sans-serif:lang=ar", "Noto Sans"}) {
    PatternPtr font = Match(config, name);
    if (!font) continue;
    std::string file = FileOf(font.get());
    // fontconfig returns its nearest font even when the named family is absent, so two names can
    // resolve to one file; keeping the first occurrence preserves the order of preference.
    if (file.empty() || std::find(out.files.begin(), out.files.end(), file) != out.files.end())
      continue;
    arabic = arabic || HasArabic(font.get());
    out.files.push_back(std::move(file));
  }
  FcConfigDestroy(config);
  out.arabicMissing = !arabic;
  return out;
}

#endif

FontAtlas::~FontAtlas() {
  if (texture_) glDeleteTextures(1, &texture_);
}

bool FontAtlas::Load(const std::vector<std::string>& paths, std::string& error) {
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    Font font;
    font.data.assign(std::istreambuf_iterator<char>(in), {});
    if (!stbtt_InitFont(&font.info, font.data.data(),
                        stbtt_GetFontOffsetForIndex(font.data.data(), 0)))
      continue;
    font.scale = stbtt_ScaleForPixelHeight(&font.info, kBakePixels);
    fonts_.push_back(std::move(font));
  }
  if (fonts_.empty()) {
    error = paths.empty() ? "no font found (install the fonts-dejavu-core package)"
                          : "none of the fonts found can be read";
    return false;
  }
  // Re-seat the font infos: the vector moved their data buffers' owners.
  for (auto& f : fonts_)
    stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&fonts_[0].info, &ascent, &descent, &gap);
  // Line metrics come from the first font alone, so fallback glyphs share its baseline and
  // spacing. descent is normally negative: an ascent of 1900, a descent of -500 and a gap of 0
  // make 2400 units, which the scale turns into 40 pixels.
  ascent_ = static_cast<float>(ascent) * fonts_[0].scale;
  lineGap_ = static_cast<float>(ascent - descent + gap) * fonts_[0].scale;
  return true;
}

// Packs glyphs left to right in rows, each row as tall as its tallest glyph, with a free texel
// between neighbours so that linear filtering does not pick up the next glyph. In an empty atlas a
// 20 by 30 glyph lands at (1, 1) and the next one starts at x = 22. False means the glyph would
// pass the bottom edge.
bool FontAtlas::Place(int w, int h, int& x, int& y) {
  if (shelfX_ + w + 1 > kSize) {
    shelfX_ = 1;
    shelfY_ += shelfH_ + 1;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 1 > kSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

const FontAtlas::Glyph& FontAtlas::GlyphFor(std::uint32_t cp) {
  auto it = glyphs_.find(cp);
  if (it != glyphs_.end()) return it->second;
  Glyph g{};
  const Font* font = nullptr;
  int index = 0;
  for (const auto& f : fonts_) {
    index = stbtt_FindGlyphIndex(&f.info, static_cast<int>(cp));
    if (index) {
      font = &f;
      break;
    }
  }
  // The search left index at 0, so when no font has the replacement glyph, the first font's
  // missing-glyph shape is used. The recursion is one level deep, since 0xFFFD itself skips it,
  // and the result is cached under cp too.
  if (!font) {
    // Unknown characters show as the replacement glyph when the font has one.
    if (cp != 0xFFFD) return glyphs_[cp] = GlyphFor(0xFFFD);
    font = &fonts_[0];
  }
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&font->info, index, &advance, &bearing);
  g.advance = static_cast<float>(advance) * font->scale;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&font->info, index, font->scale, font->scale, &x0, &y0, &x1, &y1);
  int w = x1 - x0, h = y1 - y0, px = 0, py = 0;
  // A blank such as a space, or a glyph that finds no room, keeps its advance but has a zero quad,
  // so the pen still moves.
  if (w > 0 && h > 0 && Place(w, h, px, py)) {
    stbtt_MakeGlyphBitmap(&font->info, pixels_.data() + py * kSize + px, w, h, kSize, font->scale,
                          font->scale, index);
    g.u0 = static_cast<float>(px) / kSize;
    g.v0 = static_cast<float>(py) / kSize;
    g.u1 = static_cast<float>(px + w) / kSize;
    g.v1 = static_cast<float>(py + h) / kSize;
    g.x0 = static_cast<float>(x0);
    g.y0 = static_cast<float>(y0);
    g.x1 = static_cast<float>(x1);
    g.y1 = static_cast<float>(y1);
    dirty_ = true;
  }
  return glyphs_[cp] = g;
}

float FontAtlas::Measure(std::string_view utf8, float pixelSize) {
  float width = 0;
  for (std::uint32_t cp : Decode(utf8)) width += GlyphFor(cp).advance;
  return width * pixelSize / kBakePixels;
}

GLuint FontAtlas::texture() {
  if (!texture_) {
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    // GL's default minifying filter wants mipmaps, which are not made here; without this line the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  if (dirty_) {
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 pixels_.data());
    dirty_ = false;
  }
  return texture_;
}

std::vector<std::uint32_t> FontAtlas::Decode(std::string_view s) {
  std::vector<std::uint32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Masks off the length bits. For the bytes C3 A9, len is 2, the mask is 0x1F and C3 leaves 3;
    // then 3 << 6 | 0x29 gives 0xE9.
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // After a bad sequence only the lead byte is skipped, so a valid character right behind it is
    // still read.
    i += ok ? static_cast<std::size_t>(len) : 1;
  }
  return out;
}

}  // namespace app
