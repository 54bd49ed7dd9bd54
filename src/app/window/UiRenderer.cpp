#include "app/window/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/window/TextLayout.h"
#include "engine/core/Engine.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvents.h"
#include "platform/text/ArabicFixer.h"

namespace app {

namespace {

// Images and text go in the same draw: each vertex says which of the two textures its quad
// shows (0: the image's, tinted; 1: the font atlas, whose red channel is the glyph's coverage).
// A draw costs far more than a pixel in a browser's WebGL, and labels sit on images all over
// the screen. The choice is flat, the same over a whole triangle, so a software renderer that
// skips a branch no pixel of a block takes reads only the one texture.
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aText;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out float vText;
void main() {
  vUv = aUv;
  vColor = aColor;
  vText = aText;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
flat in float vText;
uniform sampler2D uTex;
uniform sampler2D uFont;
out vec4 frag;
void main() {
  if (vText > 0.5)
    frag = vec4(vColor.rgb, vColor.a * texture(uFont, vUv).r);
  else
    frag = vColor * texture(uTex, vUv);
}
)";

engine::Color Multiply(engine::Color a, engine::Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Alpha of the canvas groups above an element.
float GroupAlpha(const engine::GameObject& go) {
  float alpha = 1;
  for (const engine::Transform* t = &go.transform(); t; t = t->parent()) {
    if (auto* g = t->gameObject().GetComponent<engine::CanvasGroup>()) {
      alpha *= g->alpha;
      if (g->ignoreParentGroups) break;
    }
  }
  return alpha;
}

// The tint a selectable puts on its target graphic.
engine::Color TintFor(const engine::Graphic& graphic) {
  for (const engine::Transform* t = &graphic.transform(); t; t = t->parent()) {
    for (auto* s : t->gameObject().GetComponents<engine::Selectable>())
      if (s->targetGraphic.get() == &graphic) return s->currentColor();
    if (t != &graphic.transform()) break;
  }
  return engine::Color::white();
}

// The screen rectangle the rect masks above a graphic (its own included) leave visible; none
// when nothing masks it.
std::optional<engine::Rect> ClipFor(const engine::Graphic& graphic) {
  std::optional<engine::Rect> clip;
  for (const engine::Transform* t = &graphic.transform(); t; t = t->parent()) {
    const auto* mask = t->gameObject().GetComponent<engine::RectMask2D>();
    if (!mask || !mask->enabled()) continue;
    const auto* rt = t->gameObject().GetComponent<engine::RectTransform>();
    if (!rt) continue;
    engine::Rect r = rt->GetScreenRect();
    if (clip) {
      float x0 = std::max(clip->x, r.x), y0 = std::max(clip->y, r.y);
      float x1 = std::min(clip->xMax(), r.xMax()), y1 = std::min(clip->yMax(), r.yMax());
      r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clip = r;
  }
  return clip;
}

// The text of a rich-text label without its tags, and the colour it is drawn in: that of its
// first run (a label is drawn in one colour; bold, italic and size changes are not drawn).
std::string RichTextToDraw(const std::string& text, engine::Color& color) {
  std::string out;
  const auto runs = engine::ParseRichText(text, color, 0);
  for (const auto& run : runs) out += run.text;
  if (!runs.empty()) color = runs.front().color;
  return out;
}

}  // namespace

UiRenderer::~UiRenderer() {
  if (white_) glDeleteTextures(1, &white_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool UiRenderer::Init(std::string& error) {
  if (!shader_.Build(kVertex, kFragment, error)) return false;
  screenUniform_ = shader_.Uniform("uScreen");
  shader_.Use();
  glUniform1i(shader_.Uniform("uTex"), 0);
  glUniform1i(shader_.Uniform("uFont"), 1);
  const FontAtlas::SystemFonts fonts = FontAtlas::FindSystemFonts();
  if (fonts.arabicMissing)
    std::fprintf(stderr, "tankworks: %s\n", FontAtlas::kArabicMissingMessage);
  if (!font_.Load(fonts.files, error)) return false;
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const GLsizei stride = sizeof(Vertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(4 * sizeof(float)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(8 * sizeof(float)));
  glBindVertexArray(0);
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const unsigned char px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  return true;
}

GLuint UiRenderer::TextureFor(const std::shared_ptr<engine::Texture2D>& texture) {
  if (!texture) return white_;
  // An upload binds the texture on the active unit; Flush binds each batch's own before it draws.
  bool uploaded = false;
  return textures_.Get(texture, uploaded);
}

void UiRenderer::Bind(GLuint texture, int mode) {
  // Only a change of the texture that quads of this kind in the batch show ends the batch.
  GLuint& bound = mode == 1 ? boundFont_ : boundTexture_;
  bool& pending = mode == 1 ? pendingText_ : pendingImages_;
  if (texture != bound) {
    if (pending) Flush();
    bound = texture;
  }
  pending = true;
  boundMode_ = mode;
}

void UiRenderer::Flush() {
  if (vertices_.empty()) return;
  shader_.Use();
  glUniform2f(screenUniform_, static_cast<float>(width_), static_cast<float>(height_));
  // A kind of quad the batch does not hold samples the white texture: the other may be gone.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, pendingText_ && boundFont_ ? boundFont_ : white_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, pendingImages_ && boundTexture_ ? boundTexture_ : white_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
               vertices_.data(), GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
  glBindVertexArray(0);
  vertices_.clear();
  pendingText_ = pendingImages_ = false;
}

void UiRenderer::SetClip(const std::optional<engine::Rect>& clip) {
  if (clip == clip_) return;
  Flush();
  clip_ = clip;
  if (!clip) {
    glDisable(GL_SCISSOR_TEST);
    return;
  }
  glEnable(GL_SCISSOR_TEST);
  const int x0 = static_cast<int>(std::floor(clip->x)), y0 = static_cast<int>(std::floor(clip->y));
  const int x1 = static_cast<int>(std::ceil(clip->xMax()));
  const int y1 = static_cast<int>(std::ceil(clip->yMax()));
  glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
}

void UiRenderer::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                      float v1, engine::Color c) {
  const float text = boundMode_ == 1 ? 1.0f : 0.0f;
  Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, text}, b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, text},
      d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, text}, e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, text};
  vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

void UiRenderer::Rect(const engine::Rect& r, engine::Color c) {
  Bind(white_, 0);
  Quad(r.x, r.y, r.xMax(), r.yMax(), 0, 0, 1, 1, c);
}

void UiRenderer::DrawImage(const engine::Image& image, engine::Color tint) {
  auto* rt = image.rectTransform();
  if (!rt) return;
  engine::Rect r = rt->GetScreenRect();
  engine::Color c = Multiply(image.color, tint);
  if (c.a <= 0.001f) return;
  engine::Rect uv{0, 0, 1, 1};
  GLuint tex = white_;
  if (image.sprite) {
    tex = TextureFor(image.sprite->texture());
    if (image.sprite->texture()) uv = image.sprite->uvRect();
  }
  Bind(tex, 0);
  float fill = image.type == engine::Image::Type::Filled ? image.fillAmount() : 1.0f;
  if (fill <= 0) return;
  using FM = engine::Image::FillMethod;
  if (fill >= 1 || image.type != engine::Image::Type::Filled) {
    Quad(r.x, r.y, r.xMax(), r.yMax(), uv.x, uv.y, uv.xMax(), uv.yMax(), c);
  } else if (image.fillMethod == FM::Horizontal) {
    float w = r.width * fill;
    bool fromRight = image.fillOrigin == 1;
    float x0 = fromRight ? r.xMax() - w : r.x, x1 = fromRight ? r.xMax() : r.x + w;
    float u0 = uv.x + (x0 - r.x) / r.width * uv.width, u1 = uv.x + (x1 - r.x) / r.width * uv.width;
    Quad(x0, r.y, x1, r.yMax(), u0, uv.y, u1, uv.yMax(), c);
  } else if (image.fillMethod == FM::Vertical) {
    float h = r.height * fill;
    bool fromTop = image.fillOrigin == 1;
    float y0 = fromTop ? r.yMax() - h : r.y, y1 = fromTop ? r.yMax() : r.y + h;
    float v0 = uv.y + (y0 - r.y) / r.height * uv.height,
          v1 = uv.y + (y1 - r.y) / r.height * uv.height;
    Quad(r.x, y0, r.xMax(), y1, uv.x, v0, uv.xMax(), v1, c);
  } else {
    // Radial: a fan from the centre, starting at the top, clipped to the rectangle.
    float total = image.fillMethod == FM::Radial90    ? 90.0f
                  : image.fillMethod == FM::Radial180 ? 180.0f
                                                      : 360.0f;
    const int steps = 48;
    float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    auto point = [&](float deg, float& x, float& y, float& u, float& v) {
      float a = (90.0f - (image.fillClockwise ? deg : -deg)) * 0.017453292f;
      float dx = std::cos(a), dy = std::sin(a);
      float t = 1.0f / std::max(std::fabs(dx), std::fabs(dy));
      x = cx + dx * t * r.width / 2;
      y = cy + dy * t * r.height / 2;
      u = uv.x + (x - r.x) / r.width * uv.width;
      v = uv.y + (y - r.y) / r.height * uv.height;
    };
    float cu = uv.x + uv.width / 2, cv = uv.y + uv.height / 2;
    for (int i = 0; i < steps; ++i) {
      float a0 = total * fill * static_cast<float>(i) / steps;
      float a1 = total * fill * static_cast<float>(i + 1) / steps;
      Vertex center{cx, cy, cu, cv, c.r, c.g, c.b, c.a}, p0{}, p1{};
      point(a0, p0.x, p0.y, p0.u, p0.v);
      point(a1, p1.x, p1.y, p1.u, p1.v);
      p0.r = p1.r = c.r;
      p0.g = p1.g = c.g;
      p0.b = p1.b = c.b;
      p0.a = p1.a = c.a;
      vertices_.insert(vertices_.end(), {center, p0, p1});
    }
  }
}

void UiRenderer::Label(const std::string& text, const engine::Rect& r, float pixelSize,
                       engine::Color c, bool centred) {
  GLuint tex = font_.texture();
  float scale = pixelSize / FontAtlas::kBakePixels;
  float width = font_.Measure(text, pixelSize);
  float x = centred ? r.x + (r.width - width) / 2 : r.x;
  float y = r.y + (r.height - font_.lineHeight(pixelSize)) / 2 + font_.lineHeight(pixelSize) -
            font_.ascent(pixelSize);
  const std::vector<std::uint32_t> codepoints = FontAtlas::Decode(text);
  const auto pass = [&](float dx, float dy, engine::Color colour) {
    float pen = x;
    for (std::uint32_t cp : codepoints) {
      const auto& g = font_.GlyphFor(cp);
      tex = font_.texture();
      Bind(tex, 1);
      if (g.x1 > g.x0)
        Quad(pen + g.x0 * scale + dx, y - g.y1 * scale + dy, pen + g.x1 * scale + dx,
             y - g.y0 * scale + dy, g.u0, g.v1, g.u1, g.v0, colour);
      pen += g.advance * scale;
    }
  };
  // Light text gets a dark rim, so it reads over bright tools, walls and buttons alike.
  if (0.299f * c.r + 0.587f * c.g + 0.114f * c.b > 0.6f) {
    const float o = std::max(1.0f, pixelSize / 24.0f);
    const engine::Color rim{0.05f, 0.05f, 0.06f, c.a * 0.75f};
    for (const auto& [dx, dy] : {std::pair{-o, 0.0f}, {o, 0.0f}, {0.0f, -o}, {0.0f, o}})
      pass(dx, dy, rim);
  }
  pass(0, 0, c);
  if (capture_) {
    float pen = x;
    for (std::uint32_t cp : codepoints) {
      const float advance = font_.GlyphFor(cp).advance * scale;
      capture_->push_back({cp, pen, y, advance});
      pen += advance;
    }
  }
}

void UiRenderer::DrawText(const engine::TextLabel& label, engine::Color tint) {
  auto* rt = label.rectTransform();
  if (!rt || label.text.empty()) return;
  engine::Rect r = rt->GetScreenRect();
  engine::Color c = label.color;
  std::string text = label.richText ? RichTextToDraw(label.text, c) : label.text;
  c = Multiply(c, tint);
  float px = label.fontSize * rt->screenScale().y;
  auto* tmp = dynamic_cast<const engine::TextMeshPro*>(&label);
  if (px < 1) return;

  // Lines: explicit breaks, then greedy word wrap to the rectangle's width, from the right end
  // of a right-to-left text.
  const bool rightToLeft = TextLayout::IsRightToLeft(text);
  const std::vector<std::string> lines = BreakLines(font_, text, px, r.width, label.wrap);
  if (tmp && tmp->enableAutoSizing) {
    float widest = 0;
    for (const auto& l : lines) widest = std::max(widest, font_.Measure(l, px));
    float fitW = widest > r.width ? r.width / widest : 1.0f;
    float fitH = font_.lineHeight(px) * static_cast<float>(lines.size()) > r.height
                     ? r.height / (font_.lineHeight(px) * static_cast<float>(lines.size()))
                     : 1.0f;
    px *= std::min(fitW, fitH);
  }
  float lh = font_.lineHeight(px) * label.lineSpacing;
  float blockH = lh * static_cast<float>(lines.size());
  using TA = engine::TextAnchor;
  int col = 0, row = 0;  // col: 0 left 1 centre 2 right; row: 0 top 1 middle 2 bottom
  switch (label.alignment) {
    case TA::UpperLeft:
      col = 0, row = 0;
      break;
    case TA::UpperCenter:
      col = 1, row = 0;
      break;
    case TA::UpperRight:
      col = 2, row = 0;
      break;
    case TA::MiddleLeft:
      col = 0, row = 1;
      break;
    case TA::MiddleCenter:
      col = 1, row = 1;
      break;
    case TA::MiddleRight:
      col = 2, row = 1;
      break;
    case TA::LowerLeft:
      col = 0, row = 2;
      break;
    case TA::LowerCenter:
      col = 1, row = 2;
      break;
    case TA::LowerRight:
      col = 2, row = 2;
      break;
  }
  col = TextLayout::Column(col, rightToLeft);
  float top = row == 0 ? r.yMax() : row == 1 ? r.y + (r.height + blockH) / 2 : r.y + blockH;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    float w = font_.Measure(lines[i], px);
    float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - w) / 2 : r.xMax() - w;
    engine::Rect lineRect{x, top - lh * static_cast<float>(i + 1), w, lh};
    Label(lines[i], lineRect, px, c, false);
  }
}

void UiRenderer::Draw(engine::Engine& engine, int width, int height) {
  width_ = width;
  height_ = height;
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  textures_.FreeReleased();
  // No canvas yet means no UI; the window does not create the toolkit itself.
  auto* events = engine.TryGet<engine::UIEvents>();
  if (!events) return;
  for (engine::Graphic* g : events->GraphicsInDrawOrder()) {
    SetClip(ClipFor(*g));
    engine::Color tint = TintFor(*g);
    tint.a *= GroupAlpha(g->gameObject());
    if (auto* image = dynamic_cast<engine::Image*>(g))
      DrawImage(*image, tint);
    else if (auto* text = dynamic_cast<engine::TextLabel*>(g))
      DrawText(*text, tint);
  }
  SetClip(std::nullopt);
  if (engine::Dropdown* open = events->openDropdown()) DrawDropdownList(*open);
  Flush();
}

void UiRenderer::DrawDropdownList(const engine::Dropdown& dropdown) {
  // Over everything the UI drew: one row per option below the control, the lit one (the chosen
  // one, or where the arrow keys moved) in the button colour.
  const auto* rt = dropdown.GetComponent<engine::RectTransform>();
  if (!rt) return;
  const engine::TextLabel* caption = dropdown.captionText.get();
  const float px = (caption ? caption->fontSize : 36.0f) * rt->screenScale().y;
  const float rim = std::max(1.0f, rt->screenScale().y * 3);
  for (int i = 0; i < static_cast<int>(dropdown.options.size()); ++i) {
    const engine::Rect row = dropdown.ItemScreenRect(i);
    Bind(white_, 0);
    Quad(row.x, row.y, row.xMax(), row.yMax(), 0, 0, 1, 1, {0.55f, 0.58f, 0.62f, 1});
    const bool chosen = i == dropdown.highlighted();
    Quad(row.x + rim, row.y + rim, row.xMax() - rim, row.yMax() - rim, 0, 0, 1, 1,
         chosen ? engine::Color{0.86f, 0.52f, 0.12f, 1} : engine::Color{0.16f, 0.18f, 0.21f, 1});
    // The names are in logical order (each in its own script): shaped here for drawing.
    const std::string& name = dropdown.options[static_cast<std::size_t>(i)].text;
    const std::string shown =
        TextLayout::IsRightToLeft(name) ? platform::ArabicFixer::Fix(name, true, false) : name;
    Label(shown, row, px, {1, 1, 1, 1}, true);
  }
}

}  // namespace app
