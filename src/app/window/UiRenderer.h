#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/window/FontAtlas.h"
#include "app/window/GlShader.h"
#include "app/window/GlTextureCache.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {
class Dropdown;
class Engine;
class Graphic;
class Image;
class TextLabel;
class Texture2D;
}  // namespace engine

namespace app {

// Draws the screen-space UI: every active graphic of every enabled canvas in the toolkit's draw
// order: images (sprite, colour, fill amounts), labels (wrapped, aligned, rich-text tags read for
// colour) and button tints; canvas-group alpha and rect masks apply.
class UiRenderer {
 public:
  UiRenderer() = default;
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  bool Init(std::string& error);
  void Draw(engine::Engine& engine, int width, int height);
  // Extra quads the front end adds after the UI (simulated ads); screen pixels, lower-left origin.
  // They are drawn at the next Flush (Draw flushes what it added itself).
  void Rect(const engine::Rect& r, engine::Color c);
  void Label(const std::string& text, const engine::Rect& r, float pixelSize, engine::Color c,
             bool centred);
  void Flush();

  // A glyph as a label drew it: its code point (shaped, visual order), the pen's position on the
  // baseline and its advance, in screen pixels (lower-left origin).
  struct PlacedGlyph {
    std::uint32_t codepoint;
    float x, y, advance;
  };
  // While set, every label drawn appends its glyphs to `out`: for layout checks.
  void CaptureGlyphs(std::vector<PlacedGlyph>* out) { capture_ = out; }
  // GPU copies of sprite textures held; those the game let go are freed at the next frame.
  std::size_t cachedTextures() const { return textures_.size(); }

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a;
    float text = 0;  // 1: a glyph from the font atlas
  };
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            engine::Color c);
  // `mode` 0: an image quad showing `texture`; 1: a glyph quad from the font atlas `texture`.
  void Bind(GLuint texture, int mode);
  // Scissor for rect masks; a change draws what was batched under the previous one.
  void SetClip(const std::optional<engine::Rect>& clip);
  void DrawImage(const engine::Image& image, engine::Color tint);
  void DrawText(const engine::TextLabel& label, engine::Color tint);
  void DrawDropdownList(const engine::Dropdown& dropdown);
  GLuint TextureFor(const std::shared_ptr<engine::Texture2D>& texture);

  GlShader shader_;
  FontAtlas font_;
  GLuint vao_ = 0, vbo_ = 0, white_ = 0;
  GLint screenUniform_ = -1;
  // The batch's image texture and font atlas (0: the white one), and the kind of quad added.
  GLuint boundTexture_ = 0, boundFont_ = 0;
  int boundMode_ = 0;
  // Whether the batch holds image quads, glyph quads.
  bool pendingImages_ = false, pendingText_ = false;
  std::optional<engine::Rect> clip_;
  int width_ = 1, height_ = 1;
  std::vector<Vertex> vertices_;
  GlTextureCache textures_{GL_CLAMP_TO_EDGE};
  std::vector<PlacedGlyph>* capture_ = nullptr;
};

}  // namespace app
