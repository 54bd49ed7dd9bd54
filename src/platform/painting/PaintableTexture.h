#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"
#include "platform/painting/Brush.h"
#include "platform/painting/RustPattern.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

class MaskBudget;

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
//
// The pixels live in image(), a texture the mask shares with whoever shows it, so nothing is
// copied between them. The mask is worked out the first time anything needs its texels (a
// stamp, a read of its pixels, a renderer uploading the image): a part nobody has sprayed or
// drawn costs no pattern generation and no pixel memory. The counts are known before that,
// since a rust pattern starts with exactly its share rusted.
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
  // surface itself (a copy is kept for when the pattern is worked out). An out-of-range size is
  // logged and replaced by the default; out-of-range style values are logged and clamped.
  PaintableTexture(engine::Log& log, const Settings& settings,
                   const SurfaceProjection* surface = nullptr);
  ~PaintableTexture();
  // The image's deferred content refers back to the mask, which therefore stays put.
  PaintableTexture(const PaintableTexture&) = delete;
  PaintableTexture& operator=(const PaintableTexture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int texelCount() const { return width_ * height_; }
  Stage stage() const { return stage_; }
  const RustStyle& rustStyle() const { return style_; }

  // The mask's pixels as a texture, for a renderer to show: read it, never write or resize it.
  // Its version moves with every change of the pixels.
  const std::shared_ptr<engine::Texture2D>& image() const { return image_; }
  std::span<const std::uint8_t> rgba() const;
  engine::Color32 Pixel(int x, int y) const;
  // Rises whenever the pixels change, so a front end knows when to upload them again.
  std::uint64_t revision() const { return revision_; }
  // Whether the texels have been worked out yet (see the class comment), and how many times
  // they have been: each time the stage starts afresh. A parked mask (see Park) counts as worked
  // out: its work is kept, and bringing the texels back is no fresh start.
  bool built() const { return built_ || parked_.has_value(); }
  std::uint64_t buildCount() const { return builds_; }
  // Whether the texels are in memory now (worked out and not parked).
  bool resident() const { return built_; }
  bool parked() const { return parked_.has_value(); }

  // Applies one brush stamp. Sanding removes rust in the rust stage and strips paint in the
  // painting stage; painting is refused in the rust stage (accepted = false, nothing changes).
  // Each texel inside the footprint changes by brush.strength x its weight of a full coat (at
  // least one step), so full coverage takes repeated, overlapping stamps.
  StampOutcome Stamp(const Brush& brush, const UvFootprint& footprint);
  // The stamps of many spots in one pass, in their order: the same texels as stamping them one
  // by one, with the brush prepared and the image marked changed once. The outcome sums them.
  StampOutcome Stamp(const Brush& brush, std::span<const UvFootprint> footprints);

  // Texels that still need work in the current stage; updated per stamp, never by a rescan.
  int remaining() const { return remaining_; }
  // The same count by a full pass over the alpha channel.
  int RecountRemaining() const;
  // Texels whose alpha is at or above the cutoff, by a full pass.
  int CountOpaque() const;

  // Counts the given runs of texels (first index y x width + x, count; texels outside the mask
  // are ignored) as done in the current stage: ground bare in the rust stage, fully painted with
  // bare metal's colour in the painting stage. For texels no spray can reach.
  void SealTexels(std::span<const std::pair<int, int>> runs);

  // Accepts the rust stage as finished and re-arms every texel as unpainted. Does nothing in the
  // painting stage.
  void AdvanceStage();
  // Lets the texels' memory go but keeps the stage and the counts, for a mask nobody looks at
  // until it is reset (a finished part shows a transparent image over its look instead). Anything
  // that needs the texels afterwards gets the stage worked out afresh, counts included.
  void Release();
  // Back to the starting rust pattern, as for a part that is worn again. The pattern is worked
  // out again when next needed, and the memory of the worn one is let go meanwhile.
  void Reset();
  // Lets the texels' memory go but keeps the work done on them, in SaveWork's form: the next use
  // of the texels works the stage out again with that work on it, so pixels, counts and saved
  // work are what they were. For a mask put aside by a MaskBudget. Does nothing unless the
  // texels are in memory.
  void Park();
  // The budget this mask's texels count against (null: none). The mask joins it, leaving the one
  // it had; it leaves on destruction.
  void SetBudget(MaskBudget* budget);

  // The work done on the mask, to keep across runs: its stage and what each texel holds in it
  // (in the rust stage whether a sander has been over it and the rust left, the shades following
  // from the pattern; in the painting stage its colour and coat), in runs, with the size, seed and
  // rust amount it applies to. A few bytes for an untouched stage; works the mask out.
  std::string SaveWork() const;
  // Puts work saved by SaveWork back, counts included. False (with `why`), the mask unchanged,
  // when the data is damaged or was saved for a mask of another size, seed or rust amount.
  bool RestoreWork(std::string_view data, std::string* why);
  // The stage that work saved by SaveWork is in; nothing for data that is not a mask's work.
  static std::optional<Stage> WorkStage(std::string_view data);

 private:
  static constexpr int kShades = 16;
  // A rust-stage texel's state is one 16-bit word: the rust left in the low byte, the shade of
  // its rust colour in bits 8..11 and kSanded once a sanding brush has been over it.
  static constexpr std::uint16_t kSanded = 0x1000;

  // Change per stamp by squared distance from the centre (in radii), in 1/256 steps: the
  // brush's falloff worked out once per brush instead of once per texel.
  struct DeltaTable {
    float hardness = -1.0f;
    float strength = -1.0f;
    std::array<std::uint8_t, 256> delta{};
  };

  void PrepareDeltas(const Brush& brush);
  // Works the texels out into `pixels` (the image's storage) for the current stage, with the
  // parked work on them when there is some.
  void Build(std::span<engine::Color32> pixels) const;
  // The current stage's starting texels (its rust pattern, or blank for paint).
  void LayOut(std::span<engine::Color32> pixels) const;
  // Puts decoded work (SaveWork's texels: a code per texel in the rust stage, RGBA in the
  // painting stage) on texels laid out for the current stage.
  void ApplyWork(const std::uint8_t* units) const;
  // Has the image run its deferred content, which builds the texels.
  void EnsureBuilt() const;
  // Arms the image to build the texels at its next use.
  void Defer();
  // Records a change of the pixels.
  void Changed();
  void WarnFootprint();

  engine::Log& log_;
  int width_ = kDefaultSize;
  int height_ = kDefaultSize;
  RustStyle style_;
  std::uint32_t seed_ = 1;
  std::optional<SurfaceProjection> surface_;
  Stage stage_ = Stage::RustRemoval;
  // Kept by stamps; worked out again when a released mask is built afresh.
  mutable int remaining_ = 0;
  std::uint64_t revision_ = 0;
  DeltaTable deltas_;
  // A stamp's squared distance across per column, and along per row, of its bounding box (see
  // ForEachTexel).
  std::vector<std::int32_t> columnSteps_;
  std::vector<std::int32_t> rowSteps_;
  bool warnedBrush_ = false;
  bool warnedFootprint_ = false;
  std::shared_ptr<engine::Texture2D> image_;

  // Worked out on first use (Build), which may be asked for through a const reader.
  mutable bool built_ = false;
  mutable bool released_ = false;
  mutable std::uint64_t builds_ = 0;
  // Per texel in the rust stage (see kSanded); in the painting stage the alpha is the paint laid
  // and this is empty.
  mutable std::vector<std::uint16_t> state_;
  // The look of a sanded texel by shade and rust left, so a stamp writes a texel with one read
  // (rust stage only).
  mutable std::vector<engine::Color32> sandedLook_;
  mutable engine::Color32* pixels_ = nullptr;
  // One bit per texel: set once no stamp of the current kind can change the texel (bare in the
  // rust stage; a full coat of doneColour_ in the painting stage), so stamps pass over it.
  mutable std::vector<std::uint64_t> done_;
  mutable std::optional<engine::Color32> doneColour_;
  // The work of a parked mask, as SaveWork gave it.
  mutable std::optional<std::string> parked_;
  MaskBudget* budget_ = nullptr;
};

}  // namespace platform::painting
