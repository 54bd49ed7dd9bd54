/*
 * Builds sanding and paint brushes, checks their ranges and computes how a stamp fades from its
 * centre.
 */
#include "platform/painting/Brush.h"

#include <cmath>

namespace platform::painting {

Brush Brush::Sander(float radius, float strength) {
  Brush brush;
  brush.kind = BrushKind::Sanding;
  brush.radius = radius;
  brush.strength = strength;
  return brush;
}

Brush Brush::Paint(engine::Color32 color, float radius, float strength) {
  Brush brush;
  brush.kind = BrushKind::Paint;
  brush.radius = radius;
  brush.strength = strength;
  brush.color = color;
  return brush;
}

bool Brush::IsValid() const {
  return std::isfinite(radius) && radius > 0.0f && std::isfinite(hardness) && hardness >= 0.0f &&
         hardness <= 1.0f && std::isfinite(strength) && strength > 0.0f && strength <= 1.0f;
}

float Brush::Weight(float distance) const {
  // Negated so that a NaN distance also gives 0.
  if (!(distance < 1.0f)) return 0.0f;
  if (distance <= hardness) return 1.0f;
  // Hardness 1 never gets here, so the divisor is not zero. Hardness 0.5 at distance 0.75 gives t
  // = 0.5 and weight 0.5.
  float t = (distance - hardness) / (1.0f - hardness);
  return 1.0f - t * t * (3.0f - 2.0f * t);
}

}  // namespace platform::painting
