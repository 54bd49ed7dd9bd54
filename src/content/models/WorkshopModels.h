#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"

namespace content::models {

// Furniture of the workshop, each filling the box of `size` centred on the origin (the box its
// collider keeps), made the first time a front end draws it.
engine::MeshPtr Workbench(engine::Vector3 size);  // top, legs, a shelf and a back board
engine::MeshPtr Desk(engine::Vector3 size);       // top, side panels, a drawer block
engine::MeshPtr Monitor(engine::Vector3 size);    // bezel, stand and foot (the screen is apart)
engine::MeshPtr Screen(engine::Vector3 size);     // the lit glass in front of the bezel
engine::MeshPtr Keyboard(engine::Vector3 size);
engine::MeshPtr Shelves(engine::Vector3 size, int boards);  // uprights and boards
engine::MeshPtr PartsRack(engine::Vector3 size);            // a frame with arms holding parts
engine::MeshPtr LowRack(engine::Vector3 size);    // a deck on legs, a shelf below: parts rest on it
engine::MeshPtr Crate(engine::Vector3 size);      // planks on a frame
engine::MeshPtr LampShade(engine::Vector3 size);  // a cone shade on a cord
engine::MeshPtr RollerDoor(engine::Vector3 size);  // slats in a frame
// Boxes (centre, size) in one mesh, faces chosen by the bits of `faces` (as MeshKit::Box):
// columns along a wall, window panes, a painted band.
engine::MeshPtr Blocks(const char* name, engine::Vector3 size,
                       std::vector<std::pair<engine::Vector3, engine::Vector3>> boxes,
                       std::uint8_t faces = 0x3F);
// The hand tools, pointing along +Z (where their spray leaves): a sander with its grinding disc
// at the front, a spray gun with grip, paint cup and nozzle.
engine::MeshPtr Sander(engine::Vector3 size);
engine::MeshPtr SprayGun(engine::Vector3 size);
// A rectangle outline on the floor, `width` wide strips, lying at y = 0 facing up.
engine::MeshPtr FloorFrame(engine::Vector3 size, float width);
// Diagonal hazard stripes filling the rectangle.
engine::MeshPtr HazardStripes(engine::Vector3 size, int stripes);

}  // namespace content::models
