#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "platform/painting/SurfaceProjection.h"

// Scene wiring of the surface-painting package, for the scene builder.

namespace game {

// The surface a part's mask is wrapped on: the shape as the mesh was made (`size` in the mesh's
// own units), flat sizes thickened to a centimetre so every chart has a size.
platform::painting::SurfaceProjection SurfaceShapeOf(engine::PrimitiveType shape,
                                                     engine::Vector3 size);

// Makes a part's mesh (the part's first child, with its renderer and collider) paintable by the
// sprays: a rust mask of the shape (`shape` and `size` as the mesh was made, in the mesh's own
// units) from `rustSeed` covering `rustAmount` (0..1) of the surface, shown through an overlay
// material in renderer slot 1 (created when the renderer has only its look), the paintable that
// takes the hits, the coverage counter the part's watchers read, and ParticleCollision. Gives the
// part a transparent transparentImage when it has none. Call it before the part first runs.
void AttachSurfacePainting(engine::GameObject& mesh, engine::PrimitiveType shape,
                           engine::Vector3 size, std::uint32_t rustSeed, float rustAmount);

// Gives a tool's spray (the object holding its particle system) the brush its particles stamp:
// the sander's grinds rust and paint away, the painting gun's lays `paintColour`.
void AttachSprayBrush(engine::GameObject& sprayObject, bool sander, engine::Color paintColour);

}  // namespace game
