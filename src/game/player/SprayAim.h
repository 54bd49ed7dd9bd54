#pragma once

#include "engine/core/Behaviour.h"

namespace game {

// Points a carried tool's spray at what the crosshair points at. The tool rides low on the right
// of the view, so a spray along its own axis lands beside and below the crosshair by a hand's
// breadth at working distance; a player aims with the crosshair and expects the spray there.
// Sits on the spray's own object (the particle system's), a descendant of the tool. While the tool
// is carried (a descendant of the main camera) the spray turns each frame, after the animators,
// towards the point the view ray hit (PlayerInteraction::viewHitDistance) or, with nothing hit,
// towards the point kOpenAimDistance ahead of the eye. An aim point closer to the eye than the
// nozzle itself is moved out to kMinAimAhead beyond it, so the spray never turns sideways or back.
// Put down, the spray lies along the tool again.
class SprayAim : public engine::Behaviour {
 public:
  static constexpr float kOpenAimDistance = 2.0f;
  static constexpr float kMinAimAhead = 0.2f;

  void LateUpdate() override;
};

}  // namespace game
