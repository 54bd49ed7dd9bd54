#pragma once

#include <string>

#include "content/DesignerData.h"
#include "engine/math/Color.h"
#include "engine/render/Mesh.h"
#include "platform/painting/SurfaceProjection.h"

namespace engine {
class Engine;
class GameObject;
class MeshRenderer;
}  // namespace engine

namespace content::models {

// The look of a part's trim: pieces that keep their own material whatever is done to the part
// (rubber, glass, the dark of a bore or an opening).
struct TrimLook {
  engine::Color color;
  float smoothness = 0.2f;
  bool glows = false;
};

// What a part looks like, in the frame of its mesh object (the part's shape centred on the
// origin; round shapes along their local Y axis, as the collider and the overlay take them).
//  - surface: the painted skin. Its UVs are the overlay's own projection of each spot, its
//    triangles never overlap in UV and stay inside the texture, so a stamp shows where it hit.
//  - fittings: bolted-on pieces in the part's looks; they show the overlay texel of the skin
//    under them (sanded and painted with it), so they may share UV with the skin.
//  - trim: pieces in a material of their own (null when the part has none).
struct PartModel {
  engine::MeshPtr surface;
  engine::MeshPtr fittings;
  engine::MeshPtr trim;
  TrimLook trimLook;
};

// The overlay's projection for a part's shape, as the surface painting wraps its mask.
platform::painting::SurfaceProjection ProjectionFor(const ShapeData& shape);

// The model of a part of the tank `tankName`, chosen by what the part is (hull, turret, gun,
// track, wheel, ...) and shaped by the kind of tank. The geometry is made the first time a
// front end draws it. A part it does not recognise gets a bevelled version of its shape.
PartModel ModelFor(const std::string& tankName, const PartData& part);

// Hangs the model's fittings (drawn in `skin`'s slots, so they follow its look and overlay) and
// trim (in a material of its own) under `mesh` as "<name> Fittings" and "<name> Trim"; neither
// has a collider (the view ray and the sprays meet the part's own).
void AddModelPieces(engine::Engine& engine, engine::GameObject& mesh,
                    const engine::MeshRenderer& skin, const PartModel& model,
                    const std::string& name);

}  // namespace content::models
