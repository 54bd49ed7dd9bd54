#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

class Log;

Color32 ToColor32(const Color& c);
Color ToColor(const Color32& c);

// A CPU-side RGBA8 image, rows bottom-up (pixel (0,0) is the lower-left corner). Every change
// bumps `version()`, so a front end re-uploads a texture only when its version moved. Shared by
// handle (std::shared_ptr) between materials, sprites and the painting package.
class Texture2D {
 public:
  static constexpr int kMaxSize = 8192;
  // Works out a texture's content into its pixel storage (width x height, already sized).
  using ContentFill = std::function<void(std::span<Color32>)>;

  // Sizes outside 1..kMaxSize are clamped into it.
  Texture2D(int width, int height, std::string name = {}, Color32 fill = {});

  static std::shared_ptr<Texture2D> Create(int width, int height, std::string name = {},
                                           Color32 fill = {});
  // A texture whose content is worked out only when something first reads or writes its pixels
  // (a renderer uploading it, a painter editing it): until then it holds no pixel memory.
  static std::shared_ptr<Texture2D> CreateDeferred(int width, int height, std::string name,
                                                   ContentFill fill);
  // Decodes a PNG/JPEG/TGA file; on failure logs an error and returns nullptr.
  static std::shared_ptr<Texture2D> Load(const std::string& path, Log& log);

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  int width() const { return width_; }
  int height() const { return height_; }
  std::uint64_t version() const { return version_; }

  // Coordinates outside the image are clamped to its edge.
  Color32 GetPixel(int x, int y) const;
  // Returns false (and changes nothing) for coordinates outside the image.
  bool SetPixel(int x, int y, Color32 c);
  // Replaces every pixel; refused (false) unless the count is width x height.
  bool SetPixels(const std::vector<Color32>& pixels);
  void Fill(Color32 c);
  // Keeps nothing of the old content; the new image is filled with `fill`.
  void Reinitialize(int width, int height, Color32 fill = {});

  // Reading the pixels runs a deferred fill first.
  const std::vector<Color32>& pixels() const;
  // Direct write access for bulk painters. Counts as a change.
  std::span<Color32> EditPixels();
  // Marks the texture changed without touching it (after edits through EditPixels()).
  void Apply() { ++version_; }

  // Lets the pixel memory go and has `fill` work the content out again at the next use (see
  // CreateDeferred); a fill still pending is replaced. Counts as a change.
  void DeferContent(ContentFill fill);
  // Whether the content waits for its first use.
  bool contentDeferred() const { return static_cast<bool>(deferred_); }

 private:
  // Runs a pending deferred fill. The pixels are state worked out on demand, so this is done
  // from the const readers too.
  void Realize() const;

  std::string name_;
  int width_ = 1;
  int height_ = 1;
  mutable std::vector<Color32> pixels_;
  mutable ContentFill deferred_;
  std::uint64_t version_ = 1;
};

}  // namespace engine
