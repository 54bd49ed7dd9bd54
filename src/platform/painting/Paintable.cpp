/*
 * Turns hits in the shape's frame into UV footprints once, then stamps that same list on each
 * registered texture and merges the outcomes. A single hit goes through as a batch of one. Each
 * kind of bad input has its own flag that is never cleared, so after the first warning it is
 * dropped silently.
 */
#include "platform/painting/Paintable.h"

#include <algorithm>

namespace platform::painting {

Paintable::Paintable(engine::Log& log, const SurfaceProjection& surface)
    : log_(log), surface_(surface), valid_(surface.IsValid()) {
  if (!valid_) log_.Error("Paintable shape has a size that is not finite and positive");
}

void Paintable::AddTexture(PaintableTexture& texture) {
  if (std::find(textures_.begin(), textures_.end(), &texture) == textures_.end()) {
    textures_.push_back(&texture);
  }
}

void Paintable::RemoveTexture(const PaintableTexture& texture) {
  std::erase(textures_, &texture);
}

StampOutcome Paintable::HandleHit(const engine::Vector3& point, const engine::Vector3& normal,
                                  const Brush& brush) {
  const Hit hit{point, normal};
  return HandleHits(std::span<const Hit>(&hit, 1), brush);
}

StampOutcome Paintable::HandleHits(std::span<const Hit> hits, const Brush& brush) {
  // Hits arrive by the hundred per frame, so each kind of fault is reported once.
  if (!valid_) {
    if (!warnedSurface_) {
      log_.Warning("Paint hit ignored: the paintable's shape is invalid");
      warnedSurface_ = true;
    }
    return {};
  }
  // Clearing keeps the capacity, so a batch no larger than an earlier one needs no new allocation.
  footprints_.clear();
  for (const Hit& hit : hits) {
    if (!hit.point.isFinite()) {
      if (!warnedPoint_) {
        log_.Warning("Paint hit ignored: hit point is not finite");
        warnedPoint_ = true;
      }
      continue;
    }
    footprints_.push_back(surface_.Footprint(hit.point, hit.normal, brush.radius));
  }
  // Tested before the textures, so a batch without a usable hit does not spend the one warning
  // about missing textures.
  if (footprints_.empty()) return {};
  if (textures_.empty()) {
    if (!warnedEmpty_) {
      log_.Warning("Paint hit ignored: the paintable has no paintable texture");
      warnedEmpty_ = true;
    }
    return {};
  }
  StampOutcome total;
  for (PaintableTexture* texture : textures_) {
    StampOutcome one = texture->Stamp(brush, footprints_);
    // One texture may refuse what another takes: if one refuses and another changes 42 texels, the
    // total is accepted with 42.
    total.accepted = total.accepted || one.accepted;
    total.texelsChanged += one.texelsChanged;
  }
  return total;
}

}  // namespace platform::painting
