#include "platform/painting/PaintableTexture.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/painting/AlphaCount.h"
#include "platform/painting/MaskBudget.h"
#include "platform/painting/RunLength.h"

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

// The look of a sanded rust-stage texel with `left` rust (see the encoding in the header).
Color32 SandedTexel(Color32 rust, Color32 bareMetal, std::uint8_t left) {
  if (left >= PaintableTexture::kCoverageCutoff) return {rust.r, rust.g, rust.b, left};
  Color32 shown = Mix(bareMetal, rust, left, PaintableTexture::kCoverageCutoff);
  shown.a = std::max(left, kBareMetalAlpha);
  return shown;
}

void MarkDone(std::uint64_t* done, std::size_t i) {
  done[i >> 6] |= std::uint64_t{1} << (i & 63);
}

void ClearDone(std::uint64_t* done, std::size_t i) {
  done[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
}

// Whether every texel from index a to b (inclusive) is marked done.
bool AllDone(const std::uint64_t* done, std::size_t a, std::size_t b) {
  if (b < a) return true;
  for (std::size_t w = a >> 6; w <= b >> 6; ++w) {
    std::uint64_t open = ~done[w];
    if (w == a >> 6) open &= ~std::uint64_t{0} << (a & 63);
    if (w == b >> 6) open &= ~std::uint64_t{0} >> (63 - (b & 63));
    if (open) return false;
  }
  return true;
}

bool SameColour(Color32 a, Color32 b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The per-texel work of one stamp. Each kernel holds plain pointers and a local tally, so the
// hot loop does not reload the texture's members after every byte it writes. Each returns
// whether the texel changed. Kernels with kSkipsDone mark a texel in `done` once no further
// stamp of their kind can change it, and the walk then passes over it without a visit: most
// of a sweep goes over texels already finished.
struct SandRust {
  static constexpr bool kSkipsDone = true;
  std::uint16_t* state;
  Color32* pixels;
  std::uint64_t* done;
  const Color32* sandedLook;
  std::uint16_t sandedBit;
  int remainingChange = 0;

  int operator()(std::size_t i, int delta) {
    const int word = state[i];
    const int left = word & 0xff;
    const int next = left > delta ? left - delta : 0;
    const int changed = static_cast<int>(next != left) | static_cast<int>((word & sandedBit) == 0);
    if (!changed) return 0;
    state[i] = static_cast<std::uint16_t>((word & 0xff00) | sandedBit | next);
    // The shade's bits and the rust left, side by side, index the sanded look.
    pixels[i] = sandedLook[(word & 0x0f00) | next];
    remainingChange += (next >> 7) - (left >> 7);
    if (next == 0) MarkDone(done, i);
    return 1;
  }
};

// In the painting stage the alpha is the paint laid, and a texel needs work while it is below
// the cutoff.
struct StripPaint {
  static constexpr bool kSkipsDone = false;
  Color32* pixels;
  std::uint64_t* done;
  int remainingChange = 0;

  int operator()(std::size_t i, int delta) {
    const int laid = pixels[i].a;
    const int next = laid > delta ? laid - delta : 0;
    pixels[i].a = static_cast<std::uint8_t>(next);
    remainingChange += (laid >> 7) - (next >> 7);
    return static_cast<int>(next != laid);
  }
};

// Done means a full coat of this kernel's colour.
struct LayPaint {
  static constexpr bool kSkipsDone = true;
  Color32* pixels;
  std::uint64_t* done;
  Color32 color;
  int remainingChange = 0;

  int operator()(std::size_t i, int delta) {
    Color32 px = pixels[i];
    const int laid = px.a;
    const bool sameColour = px.r == color.r && px.g == color.g && px.b == color.b;
    if (sameColour) {
      const int next = std::min(255, laid + delta);
      pixels[i].a = static_cast<std::uint8_t>(next);
      remainingChange += (laid >> 7) - (next >> 7);
      if (next == 255) MarkDone(done, i);
      return static_cast<int>(next != laid);
    }
    std::uint8_t r = color.r, g = color.g, b = color.b;
    // The new coat mixes with what is there in proportion to the amounts; a texel that already
    // shows the gun's colour (the usual case, above) needs no mixing, and neither does one with
    // no paint yet (its share of the new coat is all of it, which the mix gives exactly).
    if (laid > 0) {
      const float share = static_cast<float>(delta) / static_cast<float>(laid + delta);
      const auto mix = [share](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(from + (to - from) * share + 0.5f);
      };
      r = mix(px.r, r);
      g = mix(px.g, g);
      b = mix(px.b, b);
    }
    const int next = std::min(255, laid + delta);
    const bool changed = (next != laid) | (r != px.r) | (g != px.g) | (b != px.b);
    pixels[i] = {r, g, b, static_cast<std::uint8_t>(next)};
    remainingChange += (laid >> 7) - (next >> 7);
    if (next == 255 && r == color.r && g == color.g && b == color.b) MarkDone(done, i);
    return static_cast<int>(changed);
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
    : log_(log),
      width_(settings.width),
      height_(settings.height),
      style_(settings.rust),
      seed_(settings.seed) {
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
  if (surface) surface_ = *surface;
  image_ = engine::Texture2D::CreateDeferred(width_, height_, "Paintable Texture",
                                             [this](std::span<Color32> pixels) { Build(pixels); });
  Reset();
}

PaintableTexture::~PaintableTexture() {
  if (budget_) budget_->Remove(*this);
  // The image may outlive the mask on a material; its pending content must not call back, and
  // it shows nothing instead.
  if (image_->contentDeferred()) image_->Fill({0, 0, 0, 0});
}

namespace {

// SaveWork's header: a tag and version, the stage, then the mask it applies to.
constexpr std::uint8_t kWorkTag = 'W';
constexpr std::uint8_t kWorkVersion = 1;
constexpr std::size_t kWorkHeader = 2 + 1 + 2 + 2 + 4 + 4;

void PutLe(std::uint32_t value, int bytes, std::string& out) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint32_t GetLe(std::string_view in, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; ++i)
    value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + i])) << (8 * i);
  return value;
}

}  // namespace

void PaintableTexture::Defer() {
  built_ = false;
  pixels_ = nullptr;
  image_->DeferContent([this](std::span<Color32> pixels) { Build(pixels); });
}

void PaintableTexture::Changed() {
  ++revision_;
  image_->Apply();
}

void PaintableTexture::EnsureBuilt() const {
  // A mask about to be worked out makes room in its budget first: the texels of the mask it
  // parks are let go before its own are allocated.
  if (!built_ && budget_) budget_->Building(*this);
  const Color32* storage = image_->pixels().data();
  if (built_ && storage == pixels_) return;
  // The image was given other pixels behind the mask's back: the stage starts over on them
  // rather than writing through a stale pointer.
  log_.Error("Paintable texture: its image was changed from outside; the mask starts over");
  released_ = true;
  Build(image_->EditPixels());
}

void PaintableTexture::Build(std::span<Color32> pixels) const {
  const std::size_t n = static_cast<std::size_t>(texelCount());
  pixels_ = pixels.data();
  built_ = true;
  if (parked_) {
    // Back from parking: the stage as it was, counts included (they were kept).
    const std::string work = std::move(*parked_);
    parked_.reset();
    LayOut(pixels);
    std::string_view texels = std::string_view(work).substr(std::min(work.size(), kWorkHeader));
    std::string reason;
    const std::optional<std::string> units =
        RunLength::Decode(texels, stage_ == Stage::Painting ? 4 : 1, n, &reason);
    if (units) {
      ApplyWork(reinterpret_cast<const std::uint8_t*>(units->data()));
    } else {
      log_.Error("Paintable texture: its parked work does not decode (" + reason +
                 "); the stage starts over");
      remaining_ = RecountRemaining();
    }
  } else {
    ++builds_;
    if (released_) {
      released_ = false;
      remaining_ = stage_ == Stage::Painting
                       ? texelCount()
                       : static_cast<int>(RustPattern::RustedCount(style_.amount, n));
    }
    LayOut(pixels);
  }
  if (budget_) budget_->Built(*this);
}

void PaintableTexture::LayOut(std::span<Color32> pixels) const {
  const std::size_t n = static_cast<std::size_t>(texelCount());
  done_.assign((n + 63) / 64, 0);
  doneColour_.reset();
  if (stage_ == Stage::Painting) {
    std::vector<std::uint16_t>().swap(state_);
    std::vector<Color32>().swap(sandedLook_);
    const Color32 blank{style_.bareMetal.r, style_.bareMetal.g, style_.bareMetal.b, 0};
    std::fill(pixels.begin(), pixels.end(), blank);
    return;
  }
  std::array<Color32, kShades> rustByShade;
  for (int shade = 0; shade < kShades; ++shade)
    rustByShade[shade] = Mix(style_.rustDark, style_.rustLight, shade, kShades - 1);
  if (sandedLook_.empty()) {
    sandedLook_.resize(static_cast<std::size_t>(kShades) * 256);
    for (int shade = 0; shade < kShades; ++shade)
      for (int left = 0; left < 256; ++left)
        sandedLook_[static_cast<std::size_t>(shade) * 256 + left] =
            SandedTexel(rustByShade[shade], style_.bareMetal, static_cast<std::uint8_t>(left));
  }
  RustPattern pattern =
      RustPattern::Generate(style_, seed_, width_, height_, surface_ ? &*surface_ : nullptr);
  state_.resize(n);
  static_assert(256 / kShades == 16, "a tone's shade is its top four bits");
  for (std::size_t i = 0; i < n; ++i) {
    const int shade = pattern.tone[i] >> 4;
    const std::uint8_t rust = pattern.rust[i];
    state_[i] = static_cast<std::uint16_t>(rust | shade << 8);
    Color32 c = rustByShade[shade];
    c.a = rust;
    pixels[i] = c;
  }
}

std::span<const std::uint8_t> PaintableTexture::rgba() const {
  EnsureBuilt();
  return {reinterpret_cast<const std::uint8_t*>(pixels_),
          static_cast<std::size_t>(texelCount()) * 4};
}

Color32 PaintableTexture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
  EnsureBuilt();
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void PaintableTexture::Release() {
  if (!built_ && !parked_) return;
  parked_.reset();
  std::vector<std::uint16_t>().swap(state_);
  std::vector<Color32>().swap(sandedLook_);
  std::vector<std::uint64_t>().swap(done_);
  Defer();
  released_ = true;
  ++revision_;
}

void PaintableTexture::Reset() {
  released_ = false;
  parked_.reset();
  stage_ = Stage::RustRemoval;
  remaining_ = static_cast<int>(
      RustPattern::RustedCount(style_.amount, static_cast<std::size_t>(texelCount())));
  std::vector<std::uint16_t>().swap(state_);
  std::vector<Color32>().swap(sandedLook_);
  std::vector<std::uint64_t>().swap(done_);
  Defer();
  ++revision_;
}

void PaintableTexture::Park() {
  if (!built_) return;
  parked_ = SaveWork();
  std::vector<std::uint16_t>().swap(state_);
  std::vector<Color32>().swap(sandedLook_);
  std::vector<std::uint64_t>().swap(done_);
  // The pixels come back as they are, so the mask's revision stays.
  Defer();
}

void PaintableTexture::SetBudget(MaskBudget* budget) {
  if (budget_ == budget) return;
  if (budget_) budget_->Remove(*this);
  budget_ = budget;
  if (budget_) budget_->Add(*this);
}

std::string PaintableTexture::SaveWork() const {
  if (parked_) return *parked_;
  EnsureBuilt();
  const std::size_t n = static_cast<std::size_t>(texelCount());
  std::string out;
  out.push_back(static_cast<char>(kWorkTag));
  out.push_back(static_cast<char>(kWorkVersion));
  out.push_back(static_cast<char>(stage_ == Stage::Painting ? 1 : 0));
  PutLe(static_cast<std::uint32_t>(width_), 2, out);
  PutLe(static_cast<std::uint32_t>(height_), 2, out);
  PutLe(seed_, 4, out);
  std::uint32_t amount = 0;
  std::memcpy(&amount, &style_.amount, sizeof amount);
  PutLe(amount, 4, out);
  if (stage_ == Stage::Painting) {
    RunLength::Encode({reinterpret_cast<const std::uint8_t*>(pixels_), n * 4}, 4, out);
    return out;
  }
  // One byte a texel: 0 untouched (its rust is the pattern's), else 1 + the rust left by the
  // sander, which never leaves a sanded texel at 255.
  std::vector<std::uint8_t> codes(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int word = state_[i];
    codes[i] = (word & kSanded) ? static_cast<std::uint8_t>(1 + std::min(word & 0xff, 254)) : 0;
  }
  RunLength::Encode(codes, 1, out);
  return out;
}

std::optional<PaintableTexture::Stage> PaintableTexture::WorkStage(std::string_view data) {
  if (data.size() < kWorkHeader || static_cast<std::uint8_t>(data[0]) != kWorkTag ||
      static_cast<std::uint8_t>(data[1]) != kWorkVersion || static_cast<std::uint8_t>(data[2]) > 1)
    return std::nullopt;
  return data[2] == 1 ? Stage::Painting : Stage::RustRemoval;
}

bool PaintableTexture::RestoreWork(std::string_view data, std::string* why) {
  auto refuse = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  if (data.size() < kWorkHeader || static_cast<std::uint8_t>(data[0]) != kWorkTag)
    return refuse("not a mask's work");
  if (static_cast<std::uint8_t>(data[1]) != kWorkVersion)
    return refuse("work of an unknown version " + std::to_string(static_cast<int>(data[1])));
  const int stageCode = static_cast<std::uint8_t>(data[2]);
  if (stageCode > 1) return refuse("unknown stage " + std::to_string(stageCode));
  const auto w = static_cast<int>(GetLe(data, 3, 2)), h = static_cast<int>(GetLe(data, 5, 2));
  if (w != width_ || h != height_)
    return refuse("saved for a " + SizeText(w, h) + " mask, this one is " +
                  SizeText(width_, height_));
  std::uint32_t amount = 0;
  std::memcpy(&amount, &style_.amount, sizeof amount);
  if (GetLe(data, 7, 4) != seed_ || GetLe(data, 11, 4) != amount)
    return refuse("saved for another rust pattern");
  std::string_view texels = data.substr(kWorkHeader);
  const std::size_t n = static_cast<std::size_t>(texelCount());
  const Stage stage = stageCode == 1 ? Stage::Painting : Stage::RustRemoval;
  std::string reason;
  std::optional<std::string> units =
      RunLength::Decode(texels, stage == Stage::Painting ? 4 : 1, n, &reason);
  if (!units) return refuse(reason);
  if (!texels.empty()) return refuse("bytes after the last texel");
  const auto* codes = reinterpret_cast<const std::uint8_t*>(units->data());

  // The stage starts afresh from its pattern (or blank), then takes the saved texels.
  std::vector<std::uint16_t>().swap(state_);
  std::vector<std::uint64_t>().swap(done_);
  stage_ = stage;
  released_ = false;
  parked_.reset();
  Defer();
  EnsureBuilt();
  ApplyWork(codes);
  remaining_ = RecountRemaining();
  Changed();
  return true;
}

void PaintableTexture::ApplyWork(const std::uint8_t* units) const {
  const std::size_t n = static_cast<std::size_t>(texelCount());
  if (stage_ == Stage::Painting) {
    std::memcpy(pixels_, units, n * 4);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (units[i] == 0) continue;
    const int word = state_[i];
    const int left = units[i] - 1;
    state_[i] = static_cast<std::uint16_t>((word & 0x0f00) | kSanded | left);
    pixels_[i] = sandedLook_[(word & 0x0f00) | left];
    if (left == 0) MarkDone(done_.data(), i);
  }
}

void PaintableTexture::SealTexels(std::span<const std::pair<int, int>> runs) {
  if (runs.empty()) return;
  EnsureBuilt();
  const int count = texelCount();
  int change = 0;
  const Color32 painted{style_.bareMetal.r, style_.bareMetal.g, style_.bareMetal.b, 255};
  const bool paintedIsDone = doneColour_ && SameColour(*doneColour_, painted);
  for (const auto& [first, length] : runs) {
    const int from = std::max(first, 0), to = std::min(first + std::max(length, 0), count);
    for (int i = from; i < to; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (stage_ == Stage::RustRemoval) {
        const int word = state_[at];
        change -= (word & 0xff) >> 7;
        state_[at] = static_cast<std::uint16_t>((word & 0x0f00) | kSanded);
        pixels_[at] = sandedLook_[word & 0x0f00];
        MarkDone(done_.data(), at);
      } else {
        change -= pixels_[at].a < kCoverageCutoff ? 1 : 0;
        pixels_[at] = painted;
        if (paintedIsDone) {
          MarkDone(done_.data(), at);
        } else {
          ClearDone(done_.data(), at);
        }
      }
    }
  }
  remaining_ += change;
  Changed();
}

void PaintableTexture::AdvanceStage() {
  if (stage_ == Stage::Painting) return;
  stage_ = Stage::Painting;
  parked_.reset();
  remaining_ = texelCount();
  // A fresh painting stage is blank, so it is worked out again when next needed and the rust
  // stage's memory goes now.
  std::vector<std::uint16_t>().swap(state_);
  std::vector<Color32>().swap(sandedLook_);
  std::vector<std::uint64_t>().swap(done_);
  Defer();
  ++revision_;
}

int PaintableTexture::CountOpaque() const {
  EnsureBuilt();
  const auto* data = reinterpret_cast<const std::uint8_t*>(pixels_);
  return static_cast<int>(
      AlphaCount::Count({data, static_cast<std::size_t>(texelCount()) * sizeof(engine::Color32)}));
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
// Distances are worked in texels: the squared distance, scaled to the 256 steps of the table,
// is a column's share (worked out once per stamp, in 1/256 steps) plus the row's, so a texel
// costs one integer addition and a table read. Each row's span grows or shrinks from the
// previous row's by a few columns, so its ends are found by walking them; the fixed-point
// steps round down by less than two, and within that of the rim the exact formula has the
// last word. The loop works on a local copy of the kernel with every constant held in locals:
// the pixel writes are bytes, which may alias anything reachable through a pointer, so nothing
// the loop reads may be.
template <class Kernel>
int ForEachTexel(int width, int height, const UvFootprint& footprint,
                 const std::array<std::uint8_t, 256>& deltaTable,
                 std::vector<std::int32_t>& columnSteps, std::vector<std::int32_t>& rowSteps,
                 Kernel& kernel) {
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
  // The centre in texel units across, and 256 / (radius in texels)^2.
  const float cx = cu * static_cast<float>(width) - 0.5f;
  const float scale = 256.0f * invRu2 * invW * invW;
  const std::uint8_t* deltas = deltaTable.data();
  const bool wrap = footprint.wrapU;

  const int firstColumn = FirstTexelFrom(cu - ru, width);
  const int lastColumn = FirstTexelFrom(cu + ru, width) - 1;
  if (lastColumn < firstColumn) return 0;
  if constexpr (Kernel::kSkipsDone) {
    // Nearly half of a sweep's spots land on finished texels only: when every row of the spot's
    // box is done over the box's columns, no row would be walked, so none of the steps below
    // is worked out.
    if (!wrap) {
      const int left = std::max(firstColumn, xMin), right = std::min(lastColumn, xMax);
      if (right < left) return 0;
      const auto from = static_cast<std::size_t>(left), to = static_cast<std::size_t>(right);
      bool open = false;
      for (int y = y0; y <= y1 && !open; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        open = !AllDone(kernel.done, row + from, row + to);
      }
      if (!open) return 0;
    }
  }
  columnSteps.resize(static_cast<std::size_t>(lastColumn - firstColumn + 1));
  for (int x = firstColumn; x <= lastColumn; ++x) {
    const float d = static_cast<float>(x) - cx;
    columnSteps[static_cast<std::size_t>(x - firstColumn)] =
        static_cast<std::int32_t>(std::min(d * d * scale * 256.0f, 1.0e9f));
  }
  const std::int32_t* steps0 = columnSteps.data();
  // The column nearest the centre has the least distance across.
  const int centre = std::clamp(FirstTexelFrom(cu - 0.5f * invW, width), firstColumn, lastColumn);
  constexpr std::int32_t kRim = 256 << 8;
  int walkFrom = centre, walkTo = centre;

  if (y1 < y0) return 0;
  // The rows' shares, worked out before the walk so that no row waits on its own arithmetic.
  rowSteps.resize(static_cast<std::size_t>(y1 - y0 + 1));
  for (int y = y0; y <= y1; ++y) {
    const float dv = ((y + 0.5f) * invH - cv) * invRv;
    rowSteps[static_cast<std::size_t>(y - y0)] =
        static_cast<std::int32_t>(std::min(dv * dv * 65536.0f, 1.0e9f));
  }

  Kernel local = kernel;
  int changed = 0;
  for (int y = y0; y <= y1; ++y) {
    const std::int32_t rowShare = rowSteps[static_cast<std::size_t>(y - y0)];
    if (rowShare >= kRim) continue;
    const std::size_t row = static_cast<std::size_t>(y) * width;
    // The row's exact share, for the rare texel within rounding of the rim.
    auto exactBase = [&] {
      const float dv = ((y + 0.5f) * invH - cv) * invRv;
      return dv * dv * 256.0f;
    };
    auto inside = [&](int x) { return steps0[x - firstColumn] + rowShare < kRim; };
    if (!inside(centre)) continue;
    if constexpr (Kernel::kSkipsDone) {
      // Under a spray most rows of a stamp are finished already: those need no walk.
      if (!wrap && AllDone(local.done, row + static_cast<std::size_t>(std::max(firstColumn, xMin)),
                           row + static_cast<std::size_t>(std::min(lastColumn, xMax))))
        continue;
    }
    if (inside(walkFrom)) {
      while (walkFrom > firstColumn && inside(walkFrom - 1)) --walkFrom;
    } else {
      while (!inside(walkFrom)) ++walkFrom;
    }
    if (inside(walkTo)) {
      while (walkTo < lastColumn && inside(walkTo + 1)) ++walkTo;
    } else {
      while (!inside(walkTo)) --walkTo;
    }
    auto outside = [&](int x) {
      if (steps0[x - firstColumn] + rowShare < kRim - 2) return false;
      const float d = static_cast<float>(x) - cx;
      return d * d * scale + exactBase() >= 256.0f;
    };
    int x0 = walkFrom, x1 = walkTo;
    while (x0 <= x1 && outside(x0)) ++x0;
    while (x1 >= x0 && outside(x1)) --x1;
    if (x0 > x1) continue;

    if (wrap && x1 - x0 + 1 >= columns) {
      // The spot goes right round: every column, each at its distance across the seam.
      const float dv2 = exactBase() / 256.0f;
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
    auto run = [row, deltas, steps0, firstColumn, rowShare](Kernel& k, int from, int to,
                                                            int shift) {
      if (from > to) return 0;
      const std::size_t offset = row + static_cast<std::size_t>(shift);
      auto visit = [&](std::size_t i) {
        const int step = (steps0[static_cast<int>(i - offset) - firstColumn] + rowShare) >> 8;
        return k(i, deltas[step < 255 ? step : 255]);
      };
      int n = 0;
      if constexpr (Kernel::kSkipsDone) {
        // Only the texels not yet done, found a word of the done bits at a time.
        const std::size_t a = offset + static_cast<std::size_t>(from);
        const std::size_t b = offset + static_cast<std::size_t>(to);
        for (std::size_t w = a >> 6; w <= b >> 6; ++w) {
          std::uint64_t open = ~k.done[w];
          if (w == a >> 6) open &= ~std::uint64_t{0} << (a & 63);
          if (w == b >> 6) open &= ~std::uint64_t{0} >> (63 - (b & 63));
          while (open) {
            n += visit((w << 6) + static_cast<std::size_t>(std::countr_zero(open)));
            open &= open - 1;
          }
        }
      } else {
        for (int x = from; x <= to; ++x) n += visit(offset + static_cast<std::size_t>(x));
      }
      return n;
    };
    changed += run(local, std::max(x0, xMin), std::min(x1, xMax), 0);
    if (wrap && x0 < xMin) changed += run(local, x0, std::min(x1, xMin - 1), columns);
    if (wrap && x1 > xMax) changed += run(local, std::max(x0, xMax + 1), x1, -columns);
  }
  kernel.remainingChange = local.remainingChange;
  return changed;
}

}  // namespace

StampOutcome PaintableTexture::Stamp(const Brush& brush, const UvFootprint& footprint) {
  return Stamp(brush, std::span<const UvFootprint>(&footprint, 1));
}

StampOutcome PaintableTexture::Stamp(const Brush& brush, std::span<const UvFootprint> footprints) {
  if (!brush.IsValid()) {
    if (!warnedBrush_) {
      log_.Warning("Brush ignored: radius must be > 0, hardness 0..1 and strength in (0, 1]");
      warnedBrush_ = true;
    }
    return {};
  }
  bool anyUsable = false;
  for (const UvFootprint& footprint : footprints) {
    if (FootprintUsable(footprint))
      anyUsable = true;
    else
      WarnFootprint();
  }
  if (!anyUsable || (stage_ == Stage::RustRemoval && brush.kind == BrushKind::Paint)) return {};

  PrepareDeltas(brush);
  EnsureBuilt();
  if (budget_) budget_->Used(*this);
  StampOutcome outcome{true, 0};
  // One kernel for every spot: its tally of the remaining count is added once at the end.
  auto walk = [&](auto& kernel) {
    for (const UvFootprint& footprint : footprints)
      if (FootprintUsable(footprint))
        outcome.texelsChanged += ForEachTexel(width_, height_, footprint, deltas_.delta,
                                              columnSteps_, rowSteps_, kernel);
    remaining_ += kernel.remainingChange;
  };
  if (stage_ == Stage::RustRemoval) {
    SandRust kernel{state_.data(), pixels_, done_.data(), sandedLook_.data(), kSanded, 0};
    walk(kernel);
  } else if (brush.kind == BrushKind::Sanding) {
    // Stripping undoes full coats; whichever colour comes next starts its done marks afresh.
    std::fill(done_.begin(), done_.end(), 0);
    doneColour_.reset();
    StripPaint kernel{pixels_, done_.data(), 0};
    walk(kernel);
  } else {
    if (!doneColour_ || !SameColour(*doneColour_, brush.color)) {
      std::fill(done_.begin(), done_.end(), 0);
      doneColour_ = brush.color;
    }
    LayPaint kernel{pixels_, done_.data(), brush.color, 0};
    walk(kernel);
  }
  if (outcome.texelsChanged > 0) Changed();
  return outcome;
}

void PaintableTexture::WarnFootprint() {
  if (warnedFootprint_) return;
  log_.Warning("Brush stamp ignored: its position or size is not a finite UV spot");
  warnedFootprint_ = true;
}

}  // namespace platform::painting
