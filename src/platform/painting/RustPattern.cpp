#include "platform/painting/RustPattern.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/painting/GradientNoise.h"

namespace platform::painting {

using engine::Vector2;
using engine::Vector3;

namespace {

// The noise is smooth at the scale of a patch, so it is evaluated on a grid of every kStep-th
// texel and filled in between bilinearly: sixty-four times fewer samples for the same look.
constexpr int kStep = 8;

// Noise values are put on an integer scale on which the soft rim around a patch (0.06 noise
// units) is 127 levels wide, so a texel's rust is 128 plus or minus its distance from the
// threshold in levels, capped. Noise in [-2, 2] spans about 8,500 levels.
constexpr float kRimWidth = 0.06f;
constexpr float kLevelsPerUnit = 127.0f / kRimWidth;
constexpr float kLowest = -2.0f;
constexpr int kLevels = static_cast<int>(4.0f * kLevelsPerUnit) + 1;
static_assert(kLevels <= 65536, "levels fit 16 bits");

float ClampAmount(float amount) {
  return std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

// A grid value as a level, already clamped, so the interpolated texels in between need no
// clamping of their own (0.5 added so that truncation rounds).
float LevelOf(float n) {
  return std::clamp((n - kLowest) * kLevelsPerUnit, 0.0f, static_cast<float>(kLevels - 1)) + 0.5f;
}

float ToneOf(float s) {
  return std::clamp((s + 0.6f) / 1.2f, 0.0f, 1.0f) * 255.0f;
}

}  // namespace

std::size_t RustPattern::RustedCount(float amount, std::size_t texels) {
  const auto rusted = static_cast<std::size_t>(std::lround(ClampAmount(amount) * texels));
  return std::min(rusted, texels);
}

RustPattern RustPattern::Generate(const RustStyle& style, std::uint32_t seed, int width, int height,
                                  const SurfaceProjection* surface) {
  RustPattern pattern;
  pattern.width = std::max(0, width);
  pattern.height = std::max(0, height);
  const std::size_t count = static_cast<std::size_t>(pattern.width) * pattern.height;
  pattern.rust.assign(count, 0);
  pattern.tone.assign(count, 0);
  if (count == 0) return pattern;

  float patch = std::isfinite(style.patchSize) && style.patchSize > 0 ? style.patchSize : 0.3f;
  float frequency = 1.0f / patch;
  bool streaks = style.look == RustLook::Streaks;

  GradientNoise field(seed);
  GradientNoise warp(seed ^ 0x9e3779b9U);
  GradientNoise shade(seed ^ 0x85ebca6bU);
  const Vector3 warpOffsetA{31.7f, 3.1f, 12.9f};
  const Vector3 warpOffsetB{7.3f, 41.9f, 2.3f};
  const Vector3 warpOffsetC{19.1f, 13.3f, 37.7f};

  const int gw = (pattern.width + kStep - 1) / kStep + 1;
  const int gh = (pattern.height + kStep - 1) / kStep + 1;
  const std::size_t points = static_cast<std::size_t>(gw) * gh;
  // Grid point g's place on the surface, in noise units.
  std::vector<Vector3> at(points);
  for (int gy = 0; gy < gh; ++gy)
    for (int gx = 0; gx < gw; ++gx) {
      const int x = std::min(gx * kStep, pattern.width - 1);
      const int y = std::min(gy * kStep, pattern.height - 1);
      Vector2 uv{(static_cast<float>(x) + 0.5f) / static_cast<float>(pattern.width),
                 (static_cast<float>(y) + 0.5f) / static_cast<float>(pattern.height)};
      at[static_cast<std::size_t>(gy) * gw + gx] =
          surface ? surface->SurfaceAt(uv).point : Vector3{uv.x, uv.y, 0.0f};
    }
  auto domain = [&](const Vector3& p) {
    Vector3 q = p * frequency;
    if (streaks) q.y *= 0.25f;
    return q;
  };
  std::vector<float> gridN(points), gridS(points);
  for (std::size_t g = 0; g < points; ++g) {
    const Vector3& p = at[g];
    const Vector3 q = domain(p);
    // Warping the domain frays the patch outlines the way rust spreads, instead of the rounded
    // blobs plain noise gives.
    const Vector3 offset{warp.Fractal(q + warpOffsetA, 2), warp.Fractal(q + warpOffsetB, 2),
                         warp.Fractal(q + warpOffsetC, 2)};
    float n = field.Fractal(q + offset * 0.8f, 4);
    if (streaks) {
      Vector3 runs{p.x * frequency * 4.0f, p.y * frequency * 0.3f, p.z * frequency * 4.0f};
      n += 0.25f * field.Sample(runs + warpOffsetC);
    }
    gridN[g] = n;
    gridS[g] = shade.Fractal(p * (frequency * 3.0f), 3);
  }

  for (float& n : gridN) n = LevelOf(n);
  for (float& v : gridS) v = ToneOf(v);

  constexpr int kBins = (kLevels + 255) / 256;
  std::array<std::array<std::uint32_t, kBins>, 4> spread{};

  // Each texel row interpolates the two grid rows around it once per grid column, then each
  // cell's run of texels steps along it by a constant increment.
  std::vector<std::uint16_t> level(count);
  std::vector<float> rowN(static_cast<std::size_t>(gw)), rowS(rowN.size());
  constexpr float kInvStep = 1.0f / kStep;
  for (int y = 0; y < pattern.height; ++y) {
    const int gy = y / kStep;
    const float ty = static_cast<float>(y - gy * kStep) * kInvStep;
    const float* n0 = &gridN[static_cast<std::size_t>(gy) * gw];
    const float* s0 = &gridS[static_cast<std::size_t>(gy) * gw];
    for (int gx = 0; gx < gw; ++gx) {
      rowN[gx] = n0[gx] + (n0[gx + gw] - n0[gx]) * ty;
      rowS[gx] = s0[gx] + (s0[gx + gw] - s0[gx]) * ty;
    }
    const std::size_t row = static_cast<std::size_t>(y) * pattern.width;
    for (int gx = 0, x0 = 0; x0 < pattern.width; ++gx, x0 += kStep) {
      const int run = std::min(kStep, pattern.width - x0);
      const float n = rowN[gx], dn = (rowN[gx + 1] - n) * kInvStep;
      const float s = rowS[gx], ds = (rowS[gx + 1] - s) * kInvStep;
      std::uint16_t* lv = &level[row + x0];
      std::uint8_t* tone = &pattern.tone[row + x0];
      for (int k = 0; k < run; ++k) {
        lv[k] = static_cast<std::uint16_t>(static_cast<int>(n + dn * static_cast<float>(k)));
        tone[k] = static_cast<std::uint8_t>(static_cast<int>(s + ds * static_cast<float>(k)));
      }
      // Neighbouring texels mostly share a bin: spread over four counts, the increments do not
      // wait on each other.
      for (int k = 0; k < run; ++k) ++spread[k & 3][lv[k] >> 8];
    }
  }

  // The threshold is the level that leaves exactly the asked share rusted: the histogram of the
  // levels' high bytes (counted as the levels were laid) finds its bin, the low bytes within
  // that bin the level, and texels exactly at it are taken in index order until the share is
  // met.
  const std::size_t rusted = RustedCount(style.amount, count);
  if (rusted == 0) return pattern;
  std::array<std::size_t, kBins> high{};
  for (int b = 0; b < kBins; ++b)
    high[b] = spread[0][b] + spread[1][b] + spread[2][b] + spread[3][b];
  std::size_t above = 0;
  int bin = kBins - 1;
  while (above + high[bin] < rusted) above += high[bin--];
  // Texels outside the bin count in a spare slot, so the pass has no branch to mispredict.
  std::array<std::array<std::uint32_t, 257>, 4> lowSpread{};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int k = 0; k < 4; ++k) {
      const int l = level[i + k];
      ++lowSpread[k][(l >> 8) == bin ? (l & 255) : 256];
    }
  }
  for (; i < count; ++i) {
    const int l = level[i];
    ++lowSpread[0][(l >> 8) == bin ? (l & 255) : 256];
  }
  std::array<std::size_t, 256> low{};
  for (int b = 0; b < 256; ++b)
    low[b] = lowSpread[0][b] + lowSpread[1][b] + lowSpread[2][b] + lowSpread[3][b];
  int sub = 255;
  while (above + low[sub] < rusted) above += low[sub--];
  const int threshold = (bin << 8) | sub;
  std::size_t tiesRusted = rusted - above;

  // 128 plus the distance above the threshold, or 127 less the distance below it, capped.
  const int below = 127 - threshold;
  for (i = 0; i < count; ++i) {
    const int l = level[i];
    const int r = l + below + (l > threshold ? 1 : 0);
    pattern.rust[i] = static_cast<std::uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
  }
  // Texels exactly at the threshold start just below it; the first ones make up the share.
  for (i = 0; i < count && tiesRusted > 0; ++i) {
    if (level[i] == threshold) {
      pattern.rust[i] = 128;
      --tiesRusted;
    }
  }
  return pattern;
}

}  // namespace platform::painting
