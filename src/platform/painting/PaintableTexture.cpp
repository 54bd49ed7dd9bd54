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

std::uint8_t Mix(std::uint8_t a, std::uint8_t b, float t) {
  return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

Color32 Mix(Color32 a, Color32 b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), 255};
}

// First texel index whose centre lies at or beyond `edge` (a UV coordinate).
int FirstTexelFrom(float edge, int size) {
  return static_cast<int>(std::ceil(edge * size - 0.5f));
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
  tone_ = std::move(pattern.tone);
  Reset();
}

Color32 PaintableTexture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  std::size_t o = (static_cast<std::size_t>(y) * width_ + x) * 4;
  return {rgba_[o], rgba_[o + 1], rgba_[o + 2], rgba_[o + 3]};
}

bool PaintableTexture::NeedsWork(std::size_t i) const {
  bool opaque = rgba_[i * 4 + 3] >= kCoverageCutoff;
  return stage_ == Stage::RustRemoval ? opaque : !opaque;
}

void PaintableTexture::ComposeRust(std::size_t i) {
  Color32 rust = Mix(style_.rustDark, style_.rustLight, tone_[i] / 255.0f);
  std::uint8_t left = rust_[i];
  Color32 shown = rust;
  std::uint8_t alpha = left;
  if (left < kCoverageCutoff && sanded_[i]) {
    shown = Mix(style_.bareMetal, rust, left / static_cast<float>(kCoverageCutoff));
    alpha = std::max(left, kBareMetalAlpha);
  }
  std::uint8_t* px = &rgba_[i * 4];
  px[0] = shown.r;
  px[1] = shown.g;
  px[2] = shown.b;
  px[3] = alpha;
}

void PaintableTexture::ComposeAll() {
  const std::size_t n = static_cast<std::size_t>(texelCount());
  rgba_.resize(n * 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (stage_ == Stage::RustRemoval) {
      ComposeRust(i);
    } else {
      rgba_[i * 4 + 3] = paint_[i];
    }
  }
}

void PaintableTexture::Reset() {
  const std::size_t n = static_cast<std::size_t>(texelCount());
  stage_ = Stage::RustRemoval;
  rust_ = startRust_;
  sanded_.assign(n, 0);
  paint_.assign(n, 0);
  ComposeAll();
  remaining_ = RecountRemaining();
  ++revision_;
}

void PaintableTexture::AdvanceStage() {
  if (stage_ == Stage::Painting) return;
  stage_ = Stage::Painting;
  const std::size_t n = static_cast<std::size_t>(texelCount());
  std::fill(paint_.begin(), paint_.end(), 0);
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
    // Two texels per 64-bit word: their alpha high bits are bits 31 and 63, so one shift and
    // mask moves both into separate 32-bit lanes that can be summed without carries.
    std::uint64_t lanes = 0;
    for (; i + 2 <= texels; i += 2) {
      std::uint64_t word;
      std::memcpy(&word, data + i * 4, sizeof word);
      lanes += (word >> 31) & 0x0000000100000001ULL;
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

bool PaintableTexture::ApplyTexel(std::size_t i, const Brush& brush, int delta) {
  const bool before = NeedsWork(i);
  std::uint8_t* px = &rgba_[i * 4];
  if (stage_ == Stage::RustRemoval) {
    std::uint8_t left = rust_[i];
    std::uint8_t next = static_cast<std::uint8_t>(std::max(0, left - delta));
    if (next == left && sanded_[i]) return false;
    rust_[i] = next;
    sanded_[i] = 1;
    ComposeRust(i);
  } else if (brush.kind == BrushKind::Paint) {
    std::uint8_t laid = paint_[i];
    // The new coat mixes with what is there in proportion to the amounts.
    float share = static_cast<float>(delta) / static_cast<float>(laid + delta);
    Color32 mixed = Mix(Color32{px[0], px[1], px[2], 255}, brush.color, share);
    std::uint8_t next = static_cast<std::uint8_t>(std::min(255, laid + delta));
    if (next == laid && mixed.r == px[0] && mixed.g == px[1] && mixed.b == px[2]) return false;
    paint_[i] = next;
    px[0] = mixed.r;
    px[1] = mixed.g;
    px[2] = mixed.b;
    px[3] = next;
  } else {
    std::uint8_t laid = paint_[i];
    std::uint8_t next = static_cast<std::uint8_t>(std::max(0, laid - delta));
    if (next == laid) return false;
    paint_[i] = next;
    px[3] = next;
  }
  const bool after = NeedsWork(i);
  remaining_ += static_cast<int>(after) - static_cast<int>(before);
  return true;
}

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

  StampOutcome outcome{true, 0};
  const float w = static_cast<float>(width_), h = static_cast<float>(height_);
  // Clamped so the texel ranges below stay small integers whatever the caller sent.
  const float cu = std::clamp(footprint.centre.x, -1.0f, 2.0f);
  const float cv = std::clamp(footprint.centre.y, -1.0f, 2.0f);
  const float ru = std::min(footprint.radius.x, 4.0f);
  const float rv = std::min(footprint.radius.y, 4.0f);
  const UvRect chart{
      std::clamp(footprint.chart.u0, 0.0f, 1.0f), std::clamp(footprint.chart.v0, 0.0f, 1.0f),
      std::clamp(footprint.chart.u1, 0.0f, 1.0f), std::clamp(footprint.chart.v1, 0.0f, 1.0f)};

  const int xMin = FirstTexelFrom(chart.u0, width_), xMax = FirstTexelFrom(chart.u1, width_) - 1;
  const int yMin = FirstTexelFrom(chart.v0, height_), yMax = FirstTexelFrom(chart.v1, height_) - 1;
  if (xMin > xMax || yMin > yMax) return outcome;
  const int y0 = std::max(yMin, FirstTexelFrom(cv - rv, height_));
  const int y1 = std::min(yMax, FirstTexelFrom(cv + rv, height_) - 1);

  const int columns = xMax - xMin + 1;
  const float period = columns / w;
  int x0 = FirstTexelFrom(cu - ru, width_);
  int x1 = FirstTexelFrom(cu + ru, width_) - 1;
  bool wholeRing = false;
  if (!footprint.wrapU) {
    x0 = std::max(x0, xMin);
    x1 = std::min(x1, xMax);
  } else if (x1 - x0 + 1 >= columns) {
    wholeRing = true;
    x0 = xMin;
    x1 = xMax;
  }

  for (int y = y0; y <= y1; ++y) {
    const float dv = ((y + 0.5f) / h - cv) / rv;
    const float dv2 = dv * dv;
    if (dv2 >= 1.0f) continue;
    for (int k = x0; k <= x1; ++k) {
      int x = k;
      float du = (k + 0.5f) / w - cu;
      if (wholeRing) {
        du -= period * std::round(du / period);
      } else if (footprint.wrapU) {
        x = xMin + ((k - xMin) % columns + columns) % columns;
      }
      du /= ru;
      const float d2 = du * du + dv2;
      if (d2 >= 1.0f) continue;
      const float weight = brush.Weight(std::sqrt(d2));
      if (weight <= 0.0f) continue;
      const int delta =
          std::max(1, static_cast<int>(std::lround(brush.strength * weight * 255.0f)));
      const std::size_t i = static_cast<std::size_t>(y) * width_ + x;
      if (ApplyTexel(i, brush, delta)) ++outcome.texelsChanged;
    }
  }
  if (outcome.texelsChanged > 0) ++revision_;
  return outcome;
}

}  // namespace platform::painting
