#pragma once

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A sprite (or, without one, a plain colour) in the element's rectangle. A Filled image shows
// only `fillAmount` (0..1) of itself, cut by `fillMethod` starting at `fillOrigin`.
class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
  // fillOrigin values: Horizontal 0 = left, 1 = right; Vertical 0 = bottom, 1 = top; radial
  // 0..3 = bottom, right, top, left.

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  // Clamped into 0..1; a non-finite value is refused with a warning.
  void setFillAmount(float amount);

 private:
  float fillAmount_ = 1;
};

}  // namespace engine
