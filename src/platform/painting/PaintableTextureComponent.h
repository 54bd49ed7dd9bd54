#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Texture2D.h"
#include "platform/painting/HiddenSurface.h"
#include "platform/painting/PaintableTexture.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

// The scene form of PaintableTexture: owns a part's mask and shows it through an overlay
// texture that the renderer on the same object carries in its material slot 1. The overlay is
// the mask's own image, so every stamp shows without a copy, and a renderer drawing it is what
// first works the mask out on a part nobody has sprayed.
class PaintableTextureComponent : public engine::Behaviour {
 public:
  // The overlay's material slot on the renderer.
  static constexpr std::size_t kOverlaySlot = 1;

  // Texels whose spot no spray can reach where the part stands (see HiddenSurface) are taken
  // as done in every stage, so covering what the player can reach finishes the part. They are
  // found in the frame the part is first sprayed, and found again at the next spray once the
  // part has moved (sprayed where it rested off its tank, then put back where neighbours cover
  // other spots); texels sealed before stay done.
  bool sealHiddenSurface = false;
  // Where the sprays that must reach the surface come from.
  SprayReach sprayReach;

  PaintableTextureComponent();
  ~PaintableTextureComponent() override;

  // Sets up the mask for `surface` (used to lay the rust out on the shape) and its overlay
  // texture. Once only: paintables keep the mask, so a second call is refused with a warning.
  void Configure(const SurfaceProjection& surface, const PaintableTexture::Settings& settings);

  // Null until configured.
  PaintableTexture* texture() const { return texture_.get(); }
  // The shape the mask is wrapped on (null until configured): where a spot of the surface shows
  // on the overlay.
  const SurfaceProjection* surface() const { return surface_ ? &*surface_ : nullptr; }
  // The mask's image (null until configured).
  std::shared_ptr<engine::Texture2D> overlay() const;

  // Puts the overlay texture on the material in the renderer's overlay slot; false (with a
  // warning) when there is no renderer or no material in that slot.
  bool ShowOverlay();

  // Shows, in place of the overlay, where work is left: the texels still needing work in the
  // mask's stage tinted in kWorkLeftTint over the mask as it is, kept up to date while shown (a
  // spray still changes it). The texels no spray can reach are found first, so they never
  // show as work. Hiding puts the mask's own image back, unless the slot was given another
  // texture meanwhile (a finished part's transparent image).
  void ShowWorkLeft(bool shown);
  bool workLeftShown() const { return workLeft_ != nullptr; }
  // The tint of the texels still needing work while they are shown.
  static constexpr engine::Color32 kWorkLeftTint{255, 40, 200, 235};

  // Finds the texels no spray can reach now, without waiting for the first spray, and counts
  // them as done in the mask's stage as it is (works the mask out): for a figure of the work
  // left that is true from the start. False when they were counted already.
  bool SealHiddenSurfaceNow();

  // Told by the paintables on every spray hit.
  void Sprayed() { sprayed_ = true; }
  // Back to the starting rust; hidden texels are sealed again.
  void ResetMask();
  // Hidden texels found so far (none until the part was first sprayed).
  int hiddenTexelCount() const { return hiddenCount_; }
  bool hiddenSurfaceKnown() const { return hiddenKnown_; }

  void LateUpdate() override;

 private:
  // Finds the hidden texels if due, and seals them for the mask's current stage.
  void SealHiddenSurface();
  // Draws the work-left image from the mask.
  void DrawWorkLeft();

  std::unique_ptr<PaintableTexture> texture_;
  std::optional<SurfaceProjection> surface_;
  // The hidden texels as runs of consecutive indices (first, count) in index order: a part keeps
  // them for good, and they come in long runs.
  std::vector<std::pair<int, int>> hidden_;
  int hiddenCount_ = 0;
  bool sprayed_ = false;
  bool hiddenKnown_ = false;
  // Where the part stood when the hidden texels were found, and its transform's version then.
  engine::Matrix4x4 measuredPose_;
  std::uint64_t measuredVersion_ = 0;
  // The mask's build the hidden texels were sealed on: each build starts its stage afresh.
  std::uint64_t sealedBuild_ = 0;
  // While work left is shown: its image, and the mask's revision it was drawn from.
  std::shared_ptr<engine::Texture2D> workLeft_;
  std::uint64_t workLeftRevision_ = 0;
};

}  // namespace platform::painting
