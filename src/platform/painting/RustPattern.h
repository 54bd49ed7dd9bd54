#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

enum class RustLook {
  Blotches,  // ragged patches scattered over the surface
  Streaks,   // patches drawn out along the part's up axis, as rust runs down a surface
};

// The designer's description of how a part has rusted.
struct RustStyle {
  // Share of the surface that is rusted before any work, 0..1. Exactly this share of the mask's
  // texels starts above the coverage cutoff.
  float amount = 0.5f;
  RustLook look = RustLook::Blotches;
  // Typical patch size, in the units of the part's shape.
  float patchSize = 0.3f;
  engine::Color32 rustDark{88, 38, 16, 255};
  engine::Color32 rustLight{178, 94, 40, 255};
  // What a sanded spot shows.
  engine::Color32 bareMetal{170, 172, 175, 255};
};

// A part's starting rust, per texel of its mask: `rust` is the rust left on the texel (a texel
// counts as rusted from 128 up, and the patches fade out softly below that), `tone` a slowly
// varying shade used to mottle the rust colour. Patches come from domain-warped fractal noise
// sampled on the part's surface in 3D, so they are continuous across chart seams. Everything is
// a pure function of the arguments.
struct RustPattern {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rust;
  std::vector<std::uint8_t> tone;

  // Expects width and height > 0 (the texture checks them); out-of-range style values are
  // clamped. `surface` may be null: the mask is then taken as a flat square one unit across.
  static RustPattern Generate(const RustStyle& style, std::uint32_t seed, int width, int height,
                              const SurfaceProjection* surface);

  // How many of `texels` texels a pattern of this rust amount starts with rusted (at or above
  // the cutoff), known without generating it.
  static std::size_t RustedCount(float amount, std::size_t texels);
};

}  // namespace platform::painting
