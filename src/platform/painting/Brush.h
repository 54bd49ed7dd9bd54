#pragma once

#include "engine/math/Color.h"

namespace platform::painting {

// What a brush does to the surface it lands on.
enum class BrushKind {
  Sanding,  // grinds rust (and fresh paint) away, leaving bare metal
  Paint,    // lays a coat of its colour
};

// The brush a spray carries: every particle of the spray that hits a paintable part stamps this
// brush once where it hit. One stamp is deliberately weak (`strength` of a full coat at the
// centre), so a surface is only finished by many overlapping hits.
struct Brush {
  BrushKind kind = BrushKind::Sanding;
  // Radius of the footprint on the surface, in the same units as the paintable's shape.
  // Nothing outside this radius is ever touched.
  float radius = 0.05f;
  // Share of the radius that gets the full strength; from there the effect fades smoothly to
  // zero at the rim. 1 gives a hard-edged disc.
  float hardness = 0.5f;
  // Change per stamp at full weight, as a share of a full coat (0..1].
  float strength = 0.25f;
  // Colour laid by a paint brush; unused by sanding.
  engine::Color32 color{74, 83, 44, 255};

  static Brush Sander(float radius, float strength);
  static Brush Paint(engine::Color32 color, float radius, float strength);

  // Finite radius > 0, hardness in [0, 1], strength in (0, 1].
  bool IsValid() const;

  // Weight of the stamp at `distance` from the centre, measured in radii: 1 inside the hard
  // core, fading to 0 at 1, and 0 outside.
  float Weight(float distance) const;
};

}  // namespace platform::painting
