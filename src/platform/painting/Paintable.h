#pragma once

#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/Vector3.h"
#include "platform/painting/Brush.h"
#include "platform/painting/PaintableTexture.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

// The paintable side of a part's mesh: turns a spray particle's hit on the part's primitive
// shape into a brush stamp on each of the part's paintable textures, at the spot it hit.
class Paintable {
 public:
  // An invalid surface (a size that is not finite and > 0) is logged; such a paintable ignores
  // every hit.
  Paintable(engine::Log& log, const SurfaceProjection& surface);

  const SurfaceProjection& surface() const { return surface_; }

  // The textures are not owned and must outlive their registration.
  void AddTexture(PaintableTexture& texture);
  void RemoveTexture(const PaintableTexture& texture);
  const std::vector<PaintableTexture*>& textures() const { return textures_; }

  // One particle hit, with its point and surface normal in the shape's frame (see
  // SurfaceProjection). A hit whose point is not finite is logged and ignored. The outcome is
  // accepted if any texture took the stamp, and counts the texels changed over all of them.
  StampOutcome HandleHit(const engine::Vector3& point, const engine::Vector3& normal,
                         const Brush& brush);

  struct Hit {
    engine::Vector3 point;
    engine::Vector3 normal;
  };
  // Many hits of one brush, stamped in one pass per texture: the same result as handling them
  // one by one in their order. Hits whose point is not finite are logged and skipped.
  StampOutcome HandleHits(std::span<const Hit> hits, const Brush& brush);

 private:
  engine::Log& log_;
  SurfaceProjection surface_;
  bool valid_;
  std::vector<PaintableTexture*> textures_;
  std::vector<UvFootprint> footprints_;  // scratch of HandleHits
  bool warnedPoint_ = false;
  bool warnedEmpty_ = false;
  bool warnedSurface_ = false;
};

}  // namespace platform::painting
