#include "platform/painting/PaintableTexture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace platform::painting {

using engine::Color32;

namespace {

// A sanded texel shows bare metal just below the cutoff, so it reads as worked on without
// counting as rust.
constexpr std::uint8_t kBareMetalAlpha = 120;

// a + (b - a) * t / scale, rounded, for t in 0..scale.
std::uint8_t Mix(std::uint8_t a, std::uint8_t b, int t, int scale) {
  return static_cast<std::uint8_t>((a * (scale - t) + b * t + scale / 2) / scale);
}

Color32 Mix(Color32 a, Color32 b, int t, int scale) {
  return {Mix(a.r, b.r, t, scale), Mix(a.g, b.g, t, scale), Mix(a.b, b.b, t, scale), 255};
}

// The look of a rust-stage texel with `left` rust (see the encoding in the header).
void WriteRustTexel(std::uint8_t* px, Color32 rust, Color32 bareMetal, std::uint8_t left,
                    bool sanded) {
  Color32 shown = rust;
  std::uint8_t alpha = left;
  if (left < PaintableTexture::kCoverageCutoff && sanded) {
    shown = Mix(bareMetal, rust, left, PaintableTexture::kCoverageCutoff);
    alpha = std::max(left, kBareMetalAlpha);
  }
  px[0] = shown.r;
  px[1] = shown.g;
  px[2] = shown.b;
  px[3] = alpha;
}

// The per-texel work of one stamp. Each kernel holds plain pointers and a local tally, so the
// hot loop does not reload the texture's members after every byte it writes. Each returns
// whether the texel changed.
template <class Texel>
struct SandRust {
  Texel* texels;
  std::uint8_t* rgba;
  const std::uint8_t* sandedLook;
  int remainingChange = 0;

  bool operator()(std::size_t i, int delta) {
    Texel& texel = texels[i];
    const int left = texel.rust;
    const int next = left > delta ? left - delta : 0;
    const bool changed = next != left || texel.sanded == 0;
    texel.rust = static_cast<std::uint8_t>(next);
    texel.sanded = 1;
    std::uint8_t* px = rgba + i * 4;
    const int before = px[3] >> 7;
    const std::uint8_t* look = sandedLook + (texel.shade * 256 + next) * 4;
    std::memcpy(px, look, 4);
    remainingChange += (look[3] >> 7) - before;
    return changed;
  }
};

// In the painting stage a texel needs work while its alpha is below the cutoff.
template <class Texel>
struct StripPaint {
  Texel* texels;
  std::uint8_t* rgba;
  int remainingChange = 0;

  bool operator()(std::size_t i, int delta) {
    const int laid = texels[i].paint;
    const int next = laid > delta ? laid - delta : 0;
    texels[i].paint = static_cast<std::uint8_t>(next);
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(next);
    remainingChange += (laid >> 7) - (next >> 7);
    return next != laid;
  }
};

template <class Texel>
struct LayPaint {
  Texel* texels;
  std::uint8_t* rgba;
  Color32 color;
  int remainingChange = 0;

  bool operator()(std::size_t i, int delta) {
    std::uint8_t* px = rgba + i * 4;
    const int laid = texels[i].paint;
    std::uint8_t r = color.r, g = color.g, b = color.b;
    // The new coat mixes with what is there in proportion to the amounts; a texel that already
    // shows the gun's colour (the usual case) needs no mixing.
    if (px[0] != r || px[1] != g || px[2] != b) {
      const float share = static_cast<float>(delta) / static_cast<float>(laid + delta);
      const auto mix = [share](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(from + (to - from) * share + 0.5f);
      };
      r = mix(px[0], r);
      g = mix(px[1], g);
      b = mix(px[2], b);
    }
    const int next = std::min(255, laid + delta);
    const bool changed = (next != laid) | (r != px[0]) | (g != px[1]) | (b != px[2]);
    texels[i].paint = static_cast<std::uint8_t>(next);
    px[0] = r;
    px[1] = g;
    px[2] = b;
    px[3] = static_cast<std::uint8_t>(next);
    remainingChange += (laid >> 7) - (next >> 7);
    return changed;
  }
};

// First texel index whose centre lies at or beyond `edge` (a UV coordinate). The ceiling is
// done in integers because it runs twice per stamped row and std::ceil is a library call on
// baseline x86-64. Callers keep `edge` within a few texture widths.
int FirstTexelFrom(float edge, int size) {
  const float x = edge * size - 0.5f;
  const int truncated = static_cast<int>(x);
  return truncated + (static_cast<float>(truncated) < x ? 1 : 0);
}

bool FootprintUsable(const UvFootprint& f) {
  auto finite = [](float v) { return std::isfinite(v); };
  return finite(f.centre.x) && finite(f.centre.y) && finite(f.radius.x) && finite(f.radius.y) &&
         f.radius.x > 0 && f.radius.y > 0 && finite(f.chart.u0) && finite(f.chart.u1) &&
         finite(f.chart.v0) && finite(f.chart.v1) && f.chart.u0 < f.chart.u1 &&
         f.chart.v0 < f.chart.v1;
}

std::string SizeText(int w, int h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

}  // namespace

PaintableTexture::PaintableTexture(engine::Log& log, const Settings& settings,
                                   const SurfaceProjection* surface)
    : log_(log), width_(settings.width), height_(settings.height), style_(settings.rust) {
  if (width_ < 1 || height_ < 1 || width_ > kMaxSize || height_ > kMaxSize) {
    log_.Error("Paintable texture size " + SizeText(width_, height_) + " is out of range (1 to " +
               std::to_string(kMaxSize) + " per side); using " +
               SizeText(kDefaultSize, kDefaultSize));
    width_ = height_ = kDefaultSize;
  }
  if (!std::isfinite(style_.amount) || style_.amount < 0.0f || style_.amount > 1.0f) {
    float clamped = std::isfinite(style_.amount) ? std::clamp(style_.amount, 0.0f, 1.0f) : 0.0f;
    log_.Warning("Rust amount " + std::to_string(style_.amount) + " is outside 0..1; using " +
                 std::to_string(clamped));
    style_.amount = clamped;
  }
  if (!std::isfinite(style_.patchSize) || style_.patchSize <= 0.0f) {
    log_.Warning("Rust patch size " + std::to_string(style_.patchSize) +
                 " must be positive; using " + std::to_string(RustStyle{}.patchSize));
    style_.patchSize = RustStyle{}.patchSize;
  }
  if (surface && !surface->IsValid()) {
    log_.Warning("Paintable texture was given an invalid surface; rust laid out flat");
    surface = nullptr;
  }
  RustPattern pattern = RustPattern::Generate(style_, settings.seed, width_, height_, surface);
  startRust_ = std::move(pattern.rust);
  texels_.resize(startRust_.size());
  for (std::size_t i = 0; i < texels_.size(); ++i) {
    texels_[i].shade = static_cast<std::uint8_t>(pattern.tone[i] * kShades / 256);
  }
  sandedLook_.resize(static_cast<std::size_t>(kShades) * 256 * 4);
  for (int shade = 0; shade < kShades; ++shade) {
    rustByShade_[shade] = Mix(style_.rustDark, style_.rustLight, shade, kShades - 1);
    for (int left = 0; left < 256; ++left) {
      WriteRustTexel(&sandedLook_[(static_cast<std::size_t>(shade) * 256 + left) * 4],
                     rustByShade_[shade], style_.bareMetal, static_cast<std::uint8_t>(left), true);
    }
  }
  Reset();
}

Color32 PaintableTexture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  std::size_t o = (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {rgba_[o], rgba_[o + 1], rgba_[o + 2], rgba_[o + 3]};
}

void PaintableTexture::Reset() {
  const std::size_t n = static_cast<std::size_t>(texelCount());
  stage_ = Stage::RustRemoval;
  rgba_.resize(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    Texel& texel = texels_[i];
    texel.rust = startRust_[i];
    texel.sanded = 0;
    texel.paint = 0;
    WriteRustTexel(&rgba_[i * 4], rustByShade_[texel.shade], style_.bareMetal, texel.rust, false);
  }
  remaining_ = RecountRemaining();
  ++revision_;
}

void PaintableTexture::AdvanceStage() {
  if (stage_ == Stage::Painting) return;
  stage_ = Stage::Painting;
  const std::size_t n = static_cast<std::size_t>(texelCount());
  for (Texel& texel : texels_) texel.paint = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* px = &rgba_[i * 4];
    px[0] = style_.bareMetal.r;
    px[1] = style_.bareMetal.g;
    px[2] = style_.bareMetal.b;
    px[3] = 0;
  }
  remaining_ = texelCount();
  ++revision_;
}

int PaintableTexture::CountOpaque() const {
  const std::uint8_t* data = rgba_.data();
  const std::size_t texels = rgba_.size() / 4;
  std::size_t i = 0;
  std::uint64_t count = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Two texels per 64-bit word, their alpha high bits at bits 31 and 63. Eight words at a time
    // are summed into byte lanes (at most 8 each, so no carries), then widened into 32-bit lanes
    // once per block: about the cost of just reading the bytes.
    std::uint64_t lanes = 0;
    for (; i + 16 <= texels; i += 16) {
      std::uint64_t words[8];
      std::memcpy(words, data + i * 4, sizeof words);
      std::uint64_t block = 0;
      for (std::uint64_t word : words) block += (word >> 7) & 0x0100000001000000ULL;
      lanes += (block >> 24) & 0x000000ff000000ffULL;
    }
    count = (lanes & 0xffffffffULL) + (lanes >> 32);
  }
  for (; i < texels; ++i) count += data[i * 4 + 3] >> 7;
  return static_cast<int>(count);
}

int PaintableTexture::RecountRemaining() const {
  int opaque = CountOpaque();
  return stage_ == Stage::RustRemoval ? opaque : texelCount() - opaque;
}

void PaintableTexture::PrepareDeltas(const Brush& brush) {
  if (deltas_.hardness == brush.hardness && deltas_.strength == brush.strength) return;
  deltas_.hardness = brush.hardness;
  deltas_.strength = brush.strength;
  for (int k = 0; k < 256; ++k) {
    float weight = brush.Weight(std::sqrt((k + 0.5f) / 256.0f));
    // Every texel inside the footprint moves at least one step, so a soft rim still finishes.
    deltas_.delta[k] = static_cast<std::uint8_t>(
        std::max(1, static_cast<int>(brush.strength * weight * 255.0f + 0.5f)));
  }
}

namespace {

// Calls kernel(texel index, delta) for every texel whose centre lies inside the footprint's
// ellipse and chart, `deltas` giving the change by squared distance; returns how many calls
// changed something.
//
// The loop works on a local copy of the kernel with every constant held in locals: the pixel
// writes are bytes, which may alias anything reachable through a pointer, so nothing the loop
// reads may be. Spots are small (tens of rows of a few texels), so the per-row set-up is kept
// to one square root and no library calls.
template <class Kernel>
int ForEachTexel(int width, int height, const UvFootprint& footprint,
                 const std::array<std::uint8_t, 256>& deltaTable, Kernel& kernel) {
  const float invW = 1.0f / static_cast<float>(width);
  const float invH = 1.0f / static_cast<float>(height);
  // Clamped so the texel ranges below stay small integers whatever the caller sent.
  const float cu = std::clamp(footprint.centre.x, -1.0f, 2.0f);
  const float cv = std::clamp(footprint.centre.y, -1.0f, 2.0f);
  const float ru = std::min(footprint.radius.x, 4.0f);
  const float rv = std::min(footprint.radius.y, 4.0f);
  const UvRect chart{
      std::clamp(footprint.chart.u0, 0.0f, 1.0f), std::clamp(footprint.chart.v0, 0.0f, 1.0f),
      std::clamp(footprint.chart.u1, 0.0f, 1.0f), std::clamp(footprint.chart.v1, 0.0f, 1.0f)};

  const int xMin = FirstTexelFrom(chart.u0, width), xMax = FirstTexelFrom(chart.u1, width) - 1;
  const int yMin = FirstTexelFrom(chart.v0, height), yMax = FirstTexelFrom(chart.v1, height) - 1;
  if (xMin > xMax || yMin > yMax) return 0;
  const int y0 = std::max(yMin, FirstTexelFrom(cv - rv, height));
  const int y1 = std::min(yMax, FirstTexelFrom(cv + rv, height) - 1);
  const int columns = xMax - xMin + 1;
  const float period = columns * invW;
  const float invRu2 = 1.0f / (ru * ru);
  const float invRv = 1.0f / rv;
  const std::uint8_t* deltas = deltaTable.data();
  const bool wrap = footprint.wrapU;

  Kernel local = kernel;
  int changed = 0;
  for (int y = y0; y <= y1; ++y) {
    const float dv = ((y + 0.5f) * invH - cv) * invRv;
    const float dv2 = dv * dv;
    if (dv2 >= 1.0f) continue;
    const std::size_t row = static_cast<std::size_t>(y) * width;
    // The ellipse's span on this row; the distance test still decides each texel.
    const float halfSpan = ru * std::sqrt(1.0f - dv2);
    const int x0 = FirstTexelFrom(cu - halfSpan, width);
    const int x1 = FirstTexelFrom(cu + halfSpan, width) - 1;

    if (wrap && x1 - x0 + 1 >= columns) {
      // The spot goes right round: every column, each at its distance across the seam.
      for (int x = xMin; x <= xMax; ++x) {
        float du = (x + 0.5f) * invW - cu;
        du -= period * std::round(du / period);
        const float d2 = du * du * invRu2 + dv2;
        if (d2 >= 1.0f) continue;
        changed += local(row + static_cast<std::size_t>(x),
                         deltas[std::min(255, static_cast<int>(d2 * 256.0f))]);
      }
      continue;
    }
    // One run inside the chart's columns and, when wrapping, the parts that spill over the seam
    // and continue from the other side.
    auto run = [row, invW, cu, invRu2, dv2, deltas](Kernel& k, int from, int to, int shift) {
      int n = 0;
      for (int x = from; x <= to; ++x) {
        const float du = (x + 0.5f) * invW - cu;
        const float d2 = du * du * invRu2 + dv2;
        if (d2 >= 1.0f) continue;
        n += k(row + static_cast<std::size_t>(x + shift),
               deltas[std::min(255, static_cast<int>(d2 * 256.0f))]);
      }
      return n;
    };
    changed += run(local, std::max(x0, xMin), std::min(x1, xMax), 0);
    if (wrap && x0 < xMin) changed += run(local, x0, xMin - 1, columns);
    if (wrap && x1 > xMax) changed += run(local, xMax + 1, x1, -columns);
  }
  kernel.remainingChange = local.remainingChange;
  return changed;
}

}  // namespace

StampOutcome PaintableTexture::Stamp(const Brush& brush, const UvFootprint& footprint) {
  if (!brush.IsValid()) {
    if (!warnedBrush_) {
      log_.Warning("Brush ignored: radius must be > 0, hardness 0..1 and strength in (0, 1]");
      warnedBrush_ = true;
    }
    return {};
  }
  if (!FootprintUsable(footprint)) {
    if (!warnedFootprint_) {
      log_.Warning("Brush stamp ignored: its position or size is not a finite UV spot");
      warnedFootprint_ = true;
    }
    return {};
  }
  if (stage_ == Stage::RustRemoval && brush.kind == BrushKind::Paint) return {};

  PrepareDeltas(brush);
  StampOutcome outcome{true, 0};
  auto walk = [&](auto& kernel) {
    outcome.texelsChanged = ForEachTexel(width_, height_, footprint, deltas_.delta, kernel);
    remaining_ += kernel.remainingChange;
  };
  if (stage_ == Stage::RustRemoval) {
    SandRust<Texel> kernel{texels_.data(), rgba_.data(), sandedLook_.data(), 0};
    walk(kernel);
  } else if (brush.kind == BrushKind::Sanding) {
    StripPaint<Texel> kernel{texels_.data(), rgba_.data(), 0};
    walk(kernel);
  } else {
    LayPaint<Texel> kernel{texels_.data(), rgba_.data(), brush.color, 0};
    walk(kernel);
  }
  if (outcome.texelsChanged > 0) ++revision_;
  return outcome;
}

}  // namespace platform::painting
