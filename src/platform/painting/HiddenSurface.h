#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

// Where a spray comes from, in world units with the floor at y = 0.
struct SprayReach {
  // The player's eye above the floor.
  float eyeHeight = 1.8f;
  // Where the nozzle rides from the eye: this far ahead along the spray and this far below.
  float nozzleAhead = 0.75f;
  float nozzleBelow = 0.25f;
  // How far the nozzle's height may stray from that (the player leans, the tool sways).
  float heightSlack = 0.1f;
  // How far the droplets surely carry.
  float distance = 2.5f;
  // Room the player needs: free space this wide around the eye, and the body hanging this far
  // below it (the player cannot stand on a part).
  float headRoom = 0.25f;
  float bodyBelowEye = 1.2f;
  // The player's body is an upright capsule this wide round the eye's vertical line, standing
  // on the floor: its centre line runs from bodyBelowEye below the eye's standing height up to
  // bodyRadius less than headRoom above it. Nothing fixed may overlap it, so a spot that only a
  // nozzle held from inside a neighbouring part (a track beside a road wheel) could reach stays
  // hidden. 0 leaves a line down from the eye.
  float bodyRadius = 0.5f;
  // Droplets mark the surface where they meet the part's collider, this far round (the brush's
  // radius): a spot counts as reached only when a spray along the way it is reached lands on the
  // collider within this distance of it. Where the collider is larger than the surface (a box
  // round a drum), a spot that no droplet's landing comes near is hidden.
  float stampRadius = 0.12f;

  // A nozzle that can be anywhere, for scenes without a standing player.
  static SprayReach Anywhere();
};

// Finds the texels of a part's mask whose spot on the surface no spray can reach where the part
// stands: the face resting on the floor, strips buried in or walled off by a neighbouring part, a
// face too high or too low for the player's nozzle, an underside too close to the ground.
//
// A spot is reachable when, from one of a fan of directions a spray can come from, the line out
// of the spot is free up to a point where the nozzle can be: at the height the nozzle has when
// the player, standing on the floor, sprays along that line (the nozzle rides below and ahead
// of the eye, so it is low when spraying down and high when spraying up), within the spray's
// reach, with room for the player's head and body behind it, and a droplet sprayed along that
// line lands on the part's collider near enough to the spot to mark it. Each block of kBlock x
// kBlock texels is judged once per chart it touches, at the middle of its share of that chart.
// Colliders of the part itself (its object and ancestors), moving bodies and characters do not
// hide anything: they are the part, the tools and the player. Colliders switched off on active
// objects of the part's assembly (its root's hierarchy: a finished part stops taking hits) still
// stand where they are drawn and hide what lies behind them: they are measured as present.
class HiddenSurface {
 public:
  static constexpr int kBlock = 4;

  // Texel indices (y x width + x) of the hidden texels of a width x height mask wrapped on
  // `surface` in the frame of `owner`'s transform.
  static std::vector<int> Find(engine::PhysicsWorld& world, const engine::GameObject& owner,
                               const SurfaceProjection& surface, int width, int height,
                               const SprayReach& reach = {});
};

}  // namespace platform::painting
