/*
 * Guards the fill amount, clamping finite values.
 */
#include "engine/ui/Image.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"

namespace engine {

void Image::setFillAmount(float amount) {
  // Returning before the assignment keeps the previous amount.
  if (!std::isfinite(amount)) {
    engine().log().Warning("Image " + gameObject().name() + ": refused a non-finite fill amount");
    return;
  }
  fillAmount_ = Mathf::Clamp01(amount);
}

}  // namespace engine
