#pragma once

#include <vector>

#include "content/DesignerData.h"
#include "engine/math/Vector3.h"

namespace engine {
class Engine;
}

namespace content {

// Where the parts taken off a tank rest until they are put back: a low rack across the front of
// the tank bay for the parts a person carries (hatches, wheels, lights, drums), the bay's floor
// beside the tank for the long ones (tracks, a gun, a tow cable) and behind it for the wide ones
// (a gearbox cover). Every part rests on something, below head height, next to the walk round
// the tank, so it stays in view and within reach and can be looked at and put back. The rack
// stands clear of the ways to the bench, the computer and the spare-parts crate.
//
// Tanks stand at the bay's centre facing along it (as the designer data places them); the rest
// positions are worked out in that frame.
class PartsRest {
 public:
  // The bay's centre on the floor, and its half extents across (x) and along (z).
  static constexpr engine::Vector3 kBayCentre{0, 0, 6};
  static constexpr float kBayHalfWidth = 3.8f;
  static constexpr float kBayHalfLength = 4.8f;
  // The rack: its centre line across the bay this far in front of the bay's centre, its deck's
  // top, depth (along the bay) and length (across it).
  static constexpr float kRackFront = 8.0f;
  static constexpr float kRackTop = 0.6f;
  static constexpr float kRackDepth = 1.0f;
  static constexpr float kRackLength = 9.0f;
  // Room kept between parts in a row and between the tank and the floor row.
  static constexpr float kGap = 0.15f;

  // For each part of `parts` (the tank's frame, as the designer data gives them), where it
  // rests while it is off the tank, in the tank's frame; a part that never comes off (its first
  // task is not Disassembling) keeps its place.
  static std::vector<engine::Vector3> RestPositions(const std::vector<PartData>& parts);

  // The rack, as furniture with a collider, in front of the bay.
  static void Build(engine::Engine& engine);
};

// Half extents, along the tank's axes, of the part's shape turned by its rotation.
engine::Vector3 HalfExtents(const ShapeData& shape);

}  // namespace content
