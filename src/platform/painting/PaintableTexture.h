#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "platform/painting/Brush.h"
#include "platform/painting/RustPattern.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

// What one stamp did.
struct StampOutcome {
  // The brush can work this texture in its current stage (paint does not take on rust).
  bool accepted = false;
  int texelsChanged = 0;
};

// The CPU mask behind one part's overlay. It starts as the part's rust pattern; sanding brushes
// grind the rust off, and once the rust stage is accepted as finished (AdvanceStage) the mask is
// re-armed as "unpainted" and paint brushes fill it in. Both stages are measured the same way:
// the number of texels still needing work falls as the sprayed area grows.
//
// Pixel data: width x height texels of RGBA8, straight (not premultiplied) alpha, rows from
// v = 0 upwards, each row from u = 0 rightwards, so byte 0 is the texel at UV (0, 0) and the
// buffer can be uploaded to a GL texture as it is. The overlay is meant to be blended over the
// part's own look by its alpha:
//  - Rust stage: rust shows in rust colours with alpha = the rust left (128..255 where a texel
//    still counts as rusted, fading below that at a patch's rim). A sanded texel whose rust is
//    below 128 shows bare metal at alpha 120..127. Untouched clean texels are transparent.
//  - Painting stage: alpha is the paint laid (0 = none, 255 = full coat) and RGB its colour.
// The alpha channel is also the work channel: with the cutoff at 128, a texel needs work when
// its alpha is at least 128 in the rust stage (rust left) or below 128 in the painting stage
// (paint missing). remaining() is that count, kept up to date by every stamp.
class PaintableTexture {
 public:
  enum class Stage { RustRemoval, Painting };

  struct Settings {
    int width = 256;
    int height = 256;
    RustStyle rust;
    std::uint32_t seed = 1;
  };

  static constexpr int kMaxSize = 4096;
  static constexpr int kDefaultSize = 256;
  static constexpr std::uint8_t kCoverageCutoff = 128;

  // `surface` is the shape the mask is wrapped on, used to lay the rust patterns out on the
  // surface itself; it is only read during construction. An out-of-range size is logged and
  // replaced by the default; out-of-range style values are logged and clamped.
  PaintableTexture(engine::Log& log, const Settings& settings,
                   const SurfaceProjection* surface = nullptr);

  int width() const { return width_; }
  int height() const { return height_; }
  int texelCount() const { return width_ * height_; }
  Stage stage() const { return stage_; }
  const RustStyle& rustStyle() const { return style_; }

  std::span<const std::uint8_t> rgba() const { return rgba_; }
  engine::Color32 Pixel(int x, int y) const;
  // Rises whenever the pixels change, so a front end knows when to upload them again.
  std::uint64_t revision() const { return revision_; }

  // Applies one brush stamp. Sanding removes rust in the rust stage and strips paint in the
  // painting stage; painting is refused in the rust stage (accepted = false, nothing changes).
  // Each texel inside the footprint changes by brush.strength x its weight of a full coat (at
  // least one step), so full coverage takes repeated, overlapping stamps.
  StampOutcome Stamp(const Brush& brush, const UvFootprint& footprint);

  // Texels that still need work in the current stage; updated per stamp, never by a rescan.
  int remaining() const { return remaining_; }
  // The same count by a full pass over the alpha channel.
  int RecountRemaining() const;
  // Texels whose alpha is at or above the cutoff, by a full pass.
  int CountOpaque() const;

  // Accepts the rust stage as finished and re-arms every texel as unpainted. Does nothing in the
  // painting stage.
  void AdvanceStage();
  // Back to the starting rust pattern, as for a part that is worn again.
  void Reset();

 private:
  static constexpr int kShades = 16;

  // Everything a stamp reads about a texel, side by side so that a stamp touches as few cache
  // lines as possible.
  struct Texel {
    std::uint8_t rust = 0;    // rust left
    std::uint8_t sanded = 0;  // a sanding brush has been over it
    std::uint8_t paint = 0;   // paint laid, in the painting stage
    std::uint8_t shade = 0;   // shade of its rust colour, 0..kShades-1
  };

  // Change per stamp by squared distance from the centre (in radii), in 1/256 steps: the
  // brush's falloff worked out once per brush instead of once per texel.
  struct DeltaTable {
    float hardness = -1.0f;
    float strength = -1.0f;
    std::array<std::uint8_t, 256> delta{};
  };

  void PrepareDeltas(const Brush& brush);

  engine::Log& log_;
  int width_ = kDefaultSize;
  int height_ = kDefaultSize;
  RustStyle style_;
  Stage stage_ = Stage::RustRemoval;
  // Rust colours by shade, and the whole look of a sanded texel by shade and rust left (RGBA
  // bytes), worked out once so that a stamp writes a texel with one table read.
  std::array<engine::Color32, kShades> rustByShade_;
  std::vector<std::uint8_t> sandedLook_;
  std::vector<std::uint8_t> startRust_;
  std::vector<Texel> texels_;
  std::vector<std::uint8_t> rgba_;
  int remaining_ = 0;
  std::uint64_t revision_ = 0;
  DeltaTable deltas_;
  bool warnedBrush_ = false;
  bool warnedFootprint_ = false;
};

}  // namespace platform::painting
