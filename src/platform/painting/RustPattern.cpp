#include "platform/painting/RustPattern.h"

#include <algorithm>
#include <cmath>

#include "platform/painting/GradientNoise.h"

namespace platform::painting {

using engine::Vector2;
using engine::Vector3;

namespace {

// Width of the soft rim around a patch, in noise units.
constexpr float kEdgeWidth = 0.06f;

std::uint8_t RustAt(float n, float threshold) {
  if (n >= threshold) {
    float over = (n - threshold) / kEdgeWidth * 127.0f;
    return static_cast<std::uint8_t>(128 + static_cast<int>(std::min(127.0f, over)));
  }
  float under = (threshold - n) / kEdgeWidth * 127.0f;
  return static_cast<std::uint8_t>(127 - static_cast<int>(std::min(127.0f, under)));
}

}  // namespace

RustPattern RustPattern::Generate(const RustStyle& style, std::uint32_t seed, int width, int height,
                                  const SurfaceProjection* surface) {
  RustPattern pattern;
  pattern.width = std::max(0, width);
  pattern.height = std::max(0, height);
  const std::size_t count = static_cast<std::size_t>(pattern.width) * pattern.height;
  pattern.rust.assign(count, 0);
  pattern.tone.assign(count, 0);
  if (count == 0) return pattern;

  float amount = std::isfinite(style.amount) ? std::clamp(style.amount, 0.0f, 1.0f) : 0.0f;
  float patch = std::isfinite(style.patchSize) && style.patchSize > 0 ? style.patchSize : 0.3f;
  float frequency = 1.0f / patch;
  bool streaks = style.look == RustLook::Streaks;

  GradientNoise field(seed);
  GradientNoise warp(seed ^ 0x9e3779b9U);
  GradientNoise shade(seed ^ 0x85ebca6bU);
  const Vector3 warpOffsetA{31.7f, 3.1f, 12.9f};
  const Vector3 warpOffsetB{7.3f, 41.9f, 2.3f};
  const Vector3 warpOffsetC{19.1f, 13.3f, 37.7f};

  // The noise is smooth at the scale of a patch, so it is evaluated on a grid of every kStep-th
  // texel and filled in between bilinearly: sixty-four times fewer samples for the same look.
  constexpr int kStep = 8;
  auto sampleAt = [&](int x, int y, float& n, float& s) {
    Vector2 uv{(static_cast<float>(x) + 0.5f) / static_cast<float>(pattern.width),
               (static_cast<float>(y) + 0.5f) / static_cast<float>(pattern.height)};
    Vector3 p = surface ? surface->SurfaceAt(uv).point : Vector3{uv.x, uv.y, 0.0f};
    Vector3 q = p * frequency;
    if (streaks) q.y *= 0.25f;
    // Warping the domain frays the patch outlines the way rust spreads, instead of the
    // rounded blobs plain noise gives.
    Vector3 offset{warp.Fractal(q + warpOffsetA, 2), warp.Fractal(q + warpOffsetB, 2),
                   warp.Fractal(q + warpOffsetC, 2)};
    n = field.Fractal(q + offset * 0.8f, 4);
    if (streaks) {
      Vector3 runs{p.x * frequency * 4.0f, p.y * frequency * 0.3f, p.z * frequency * 4.0f};
      n += 0.25f * field.Sample(runs + warpOffsetC);
    }
    s = shade.Fractal(p * (frequency * 3.0f), 3);
  };
  const int gw = (pattern.width + kStep - 1) / kStep + 1;
  const int gh = (pattern.height + kStep - 1) / kStep + 1;
  std::vector<float> gridN(static_cast<std::size_t>(gw) * gh), gridS(gridN.size());
  for (int gy = 0; gy < gh; ++gy)
    for (int gx = 0; gx < gw; ++gx) {
      std::size_t g = static_cast<std::size_t>(gy) * gw + gx;
      sampleAt(std::min(gx * kStep, pattern.width - 1), std::min(gy * kStep, pattern.height - 1),
               gridN[g], gridS[g]);
    }
  std::vector<float> value(count);
  for (int y = 0; y < pattern.height; ++y) {
    const int gy = y / kStep;
    const float ty = static_cast<float>(y - gy * kStep) / kStep;
    for (int x = 0; x < pattern.width; ++x) {
      const int gx = x / kStep;
      const float tx = static_cast<float>(x - gx * kStep) / kStep;
      auto lerp2 = [&](const std::vector<float>& g) {
        std::size_t i00 = static_cast<std::size_t>(gy) * gw + gx;
        float a = g[i00] + (g[i00 + 1] - g[i00]) * tx;
        float b = g[i00 + gw] + (g[i00 + gw + 1] - g[i00 + gw]) * tx;
        return a + (b - a) * ty;
      };
      std::size_t i = static_cast<std::size_t>(y) * pattern.width + x;
      value[i] = lerp2(gridN);
      float s = lerp2(gridS);
      pattern.tone[i] =
          static_cast<std::uint8_t>(std::clamp((s + 0.6f) / 1.2f, 0.0f, 1.0f) * 255.0f);
    }
  }

  // The threshold is the noise quantile that leaves exactly `amount` of the texels rusted.
  const std::size_t rusted = static_cast<std::size_t>(std::lround(amount * count));
  if (rusted == 0) return pattern;
  float threshold;
  if (rusted >= count) {
    threshold = *std::min_element(value.begin(), value.end());
  } else {
    std::vector<float> sorted = value;
    auto nth = sorted.begin() + static_cast<std::ptrdiff_t>(count - rusted);
    std::nth_element(sorted.begin(), nth, sorted.end());
    threshold = *nth;
  }
  for (std::size_t i = 0; i < count; ++i) pattern.rust[i] = RustAt(value[i], threshold);
  return pattern;
}

}  // namespace platform::painting
