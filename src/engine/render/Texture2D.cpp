/*
 * Stores images as RGBA bytes whose content can be postponed: a pending fill sits in deferred_
 * while the pixel vector is empty, and Realize runs it at the first access. Readers and partial
 * writers call Realize first, whereas whole-image writers drop the pending fill. Realizing leaves
 * version_ alone, because the deferral was already counted as a change. Load decodes a file
 * through stb_image into an ordinary texture.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
// Non-finite values become 0 before the clamp, which would let NaN through to lround. Finite ones
// are clamped and rounded: 0.5 gives 127.5, stored as 128.
std::uint8_t ToByte(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}
int ClampSize(int v) {
  return std::clamp(v, 1, Texture2D::kMaxSize);
}
}  // namespace

Color32 ToColor32(const Color& c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color ToColor(const Color32& c) {
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// The pixel count uses the clamped members, which are initialised first because the class declares
// them before pixels_.
Texture2D::Texture2D(int width, int height, std::string name, Color32 fill)
    : name_(std::move(name)),
      width_(ClampSize(width)),
      height_(ClampSize(height)),
      pixels_(static_cast<std::size_t>(width_) * height_, fill) {}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, std::string name,
                                             Color32 fill) {
  return std::make_shared<Texture2D>(width, height, std::move(name), fill);
}

std::shared_ptr<Texture2D> Texture2D::CreateDeferred(int width, int height, std::string name,
                                                     ContentFill fill) {
  // A 1 x 1 start so nothing of the final size is allocated before the content is due.
  auto texture = std::make_shared<Texture2D>(1, 1, std::move(name));
  // The size is set before DeferContent, since an empty fill makes that allocate the full image at
  // once.
  texture->width_ = ClampSize(width);
  texture->height_ = ClampSize(height);
  texture->DeferContent(std::move(fill));
  return texture;
}

void Texture2D::DeferContent(ContentFill fill) {
  deferred_ = std::move(fill);
  if (deferred_) {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<Color32>().swap(pixels_);
  } else {
    // With no fill to run later, the storage must match the size now.
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
  }
  ++version_;
}

void Texture2D::Realize() const {
  if (!deferred_) return;
  // Taken out first: the fill may read the texture itself.
  ContentFill fill = std::move(deferred_);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly; otherwise a
  // fill that reads this texture could enter Realize again.
  deferred_ = nullptr;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, Color32{});
  fill(pixels_);
}

const std::vector<Color32>& Texture2D::pixels() const {
  Realize();
  return pixels_;
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path, Log& log) {
  int w = 0, h = 0, channels = 0;
  // Images are stored top row first; textures here are bottom-up.
  stbi_set_flip_vertically_on_load_thread(1);
  // Asking for 4 channels gives RGBA whatever the file holds, so the copy below can step four
  // bytes per pixel.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    log.Error("Could not load image " + path + ": " + stbi_failure_reason());
    return nullptr;
  }
  // Create would clamp an oversized image and the linear copy would then mix up its rows, so it is
  // rejected first.
  if (w > kMaxSize || h > kMaxSize) {
    stbi_image_free(data);
    log.Error("Image too large: " + path);
    return nullptr;
  }
  // Without a slash, npos + 1 wraps to 0 and the whole path is kept. "art/wood.old.png" becomes
  // "wood.old".
  std::string name = path.substr(path.find_last_of('/') + 1);
  name = name.substr(0, name.find_last_of('.'));
  auto tex = Create(w, h, name);
  std::span<Color32> px = tex->EditPixels();
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = {data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]};
  stbi_image_free(data);
  return tex;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  Realize();
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

bool Texture2D::SetPixel(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  // Pending content has to exist before one pixel changes, or the later fill would overwrite it.
  Realize();
  pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
  ++version_;
  return true;
}

bool Texture2D::SetPixels(const std::vector<Color32>& pixels) {
  if (pixels.size() != static_cast<std::size_t>(width_) * height_) return false;
  // A fill left pending would replace the new pixels at the next read.
  deferred_ = nullptr;
  pixels_ = pixels;
  ++version_;
  return true;
}

void Texture2D::Fill(Color32 c) {
  deferred_ = nullptr;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, c);
  ++version_;
}

void Texture2D::Reinitialize(int width, int height, Color32 fill) {
  width_ = ClampSize(width);
  height_ = ClampSize(height);
  deferred_ = nullptr;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, fill);
  ++version_;
}

std::span<Color32> Texture2D::EditPixels() {
  Realize();
  // The version moves when the span is handed out, not when it is written, so later writes need
  // Apply(). The span is invalid once the pixel vector reallocates.
  ++version_;
  return pixels_;
}

}  // namespace engine
