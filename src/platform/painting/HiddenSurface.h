#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

// Finds the texels of a part's mask whose spot on the surface no spray can reach where the part
// stands: the face resting on the floor, the strip buried in a neighbouring part, the underside
// too close to the ground for a spray to get in. A spot counts as hidden when the space straight
// out from it is not free for kClearance, judged once per block of kBlock x kBlock texels (per
// chart the block touches) with one overlap test and one line test against the static scene.
// Colliders of the part itself (its object and ancestors), moving bodies and characters do not
// hide anything: they are the part, the tools and the player.
class HiddenSurface {
 public:
  static constexpr int kBlock = 8;
  // Free space a spray needs in front of a spot, in world units.
  static constexpr float kClearance = 0.5f;

  // Texel indices (y x width + x) of the hidden texels of a width x height mask wrapped on
  // `surface` in the frame of `owner`'s transform.
  static std::vector<int> Find(engine::PhysicsWorld& world, const engine::GameObject& owner,
                               const SurfaceProjection& surface, int width, int height);
};

}  // namespace platform::painting
