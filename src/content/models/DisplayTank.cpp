/*
 * Turns one tank's designer data into a small tree of objects: a slowly spinning root with one
 * child per part, each carrying its own mesh, two materials and a rust texture. The children hang
 * under the root's transform, so moving or turning the returned root carries the whole tank with
 * it.
 */
#include "content/models/DisplayTank.h"

#include "content/models/TankModels.h"
#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"
#include "game/player/Rotate.h"
#include "platform/painting/PaintableTextureComponent.h"

namespace content::models {

engine::GameObject* BuildDisplayTank(engine::Engine& engine, const TankData& data,
                                     engine::Vector3 position) {
  engine::GameObject* root = engine.CreateGameObject("Display Tank");
  root->transform().setPosition(position);
  // A model on show turns slowly.
  root->AddComponent<game::Rotate>()->degreesPerSecond = 12.0f;
  for (const PartData& part : data.parts) {
    const PartModel model = ModelFor(data.name, part);
    engine::GameObject* o = engine.CreateGameObject(part.name, &root->transform());
    // Local values, because the part is already a child of the root: its place and turn stay
    // relative to the tank while that spins.
    o->transform().setLocalPosition(part.shape.position);
    o->transform().setLocalEulerAngles(part.shape.rotation);
    auto look = engine::Material::Create(part.name + " worn", part.looks.worn);
    look->setSmoothness(0.08f);
    auto overlay = engine::Material::Create(part.name + " Overlay");
    overlay->setBlendMode(engine::Material::BlendMode::Transparent);
    auto* skin = o->AddComponent<engine::MeshRenderer>(model.surface);
    skin->setMaterials({look, overlay});
    // The rust as the workshop shows it: the part's own pattern through its overlay.
    auto* rust = o->AddComponent<platform::painting::PaintableTextureComponent>();
    platform::painting::PaintableTexture::Settings settings;
    // Seed and amount both come from the part's data, so building the same tank again gives its
    // rust the same inputs.
    settings.seed = static_cast<std::uint32_t>(part.rustSeed);
    settings.rust.amount = part.rustAmount;
    rust->Configure(ProjectionFor(part.shape), settings);
    rust->ShowOverlay();
    AddModelPieces(engine, *o, *skin, model, part.name);
  }
  return root;
}

}  // namespace content::models
