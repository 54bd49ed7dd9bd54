#pragma once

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
engine::MeshPtr Crate(engine::Vector3 size);                // planks on a frame
engine::MeshPtr LampShade(engine::Vector3 size);            // a cone shade on a cord
engine::MeshPtr RollerDoor(engine::Vector3 size);           // slats in a frame
// A rectangle outline on the floor, `width` wide strips, lying at y = 0 facing up.
engine::MeshPtr FloorFrame(engine::Vector3 size, float width);
// Diagonal hazard stripes filling the rectangle.
engine::MeshPtr HazardStripes(engine::Vector3 size, int stripes);

}  // namespace content::models
