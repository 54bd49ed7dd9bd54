/*
 * Turns one tank's designer data into a hierarchy of scene objects: a root that carries the Tank,
 * a child per part that is animated and highlighted, and under it the mesh that is drawn, hit and
 * painted. The resting places of all parts are worked out in one go before the loop, and each part
 * then takes the one at its own index. Two helpers supply a part's movement clips and its
 * materials, and the finished part joins the tank's list in data order.
 */
#include "content/TankBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/PartPictures.h"
#include "content/PartsRest.h"
#include "content/models/TankModels.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/restoration/SurfacePainting.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankPart.h"
#include "platform/outline/Outline.h"

using game::AttachSurfacePainting;
using game::Tank;
using game::TankPart;

namespace content {

namespace {

// Taken off: lifted clear of the tank, carried over and set down where it rests; put back the
// same way round.
std::shared_ptr<engine::AnimatorController> PartAnimations(const ShapeData& shape,
                                                           engine::Vector3 rest) {
  constexpr float kLift = 0.35f;
  const engine::Vector3 on = shape.position;
  // The turning point lies halfway across and 0.35 above the higher end, so the path rises clear
  // of both. A part mounted at height 1 and resting at 0.4 passes through 1.35.
  const engine::Vector3 over{(on.x + rest.x) / 2, std::max(on.y, rest.y) + kLift,
                             (on.z + rest.z) / 2};
  auto takeOff = engine::AnimationClip::Create("TakeOff");
  takeOff->AddPositionKeys("", {{0.0f, on}, {0.2f, over}, {0.4f, rest}});
  auto putBack = engine::AnimationClip::Create("Assembly");
  // The same three points in reverse: either clip starts exactly where the other ends, so the part
  // does not jump between them.
  putBack->AddPositionKeys("", {{0.0f, rest}, {0.2f, over}, {0.4f, on}});
  auto controller = engine::AnimatorController::Create("Part");
  controller->AddState("TakeOff", takeOff);
  controller->AddState("Assembly", putBack);
  controller->AddTransition("", "Assembly", "Assembly");
  return controller;
}

std::vector<engine::MaterialPtr> Looks(const PartData& part) {
  // Worn steel is dull, a new part has a mill sheen, sanded metal shines and fresh paint is
  // glossy.
  auto make = [&](const char* look, engine::Color c, float smoothness) {
    auto m = engine::Material::Create(part.name + " " + look, c);
    m->setSmoothness(smoothness);
    return m;
  };
  // The order matters: BuildTank takes index 0, the worn look, as the mesh's starting material.
  return {make("worn", part.looks.worn, 0.08f), make("unused", part.looks.unused, 0.45f),
          make("cleaned", part.looks.cleaned, 0.8f), make("painted", part.looks.painted, 0.6f)};
}

}  // namespace

Tank* BuildTank(engine::Engine& engine, const TankData& data) {
  engine::GameObject* root = engine.CreateGameObject(data.name);
  root->transform().setPosition(data.position);
  root->transform().setEulerAngles({0, data.yaw, 0});
  auto* tank = root->AddComponent<Tank>();
  tank->tankName = data.name;
  tank->tankID = data.id;
  tank->taskDetails = data.order;
  tank->missionReward = data.reward;

  const std::vector<engine::Vector3> restPositions = PartsRest::RestPositions(data.parts);
  for (std::size_t index = 0; index < data.parts.size(); ++index) {
    const PartData& p = data.parts[index];
    engine::GameObject* object = engine.CreateGameObject(p.name, &root->transform());
    // The same value is the mounted end of the clips in PartAnimations; if the two differed, the
    // part would jump when a clip starts.
    object->transform().setLocalPosition(p.shape.position);
    object->transform().setLocalEulerAngles(p.shape.rotation);
    auto* part = object->AddComponent<TankPart>();
    part->partProperties.partID = p.id;
    part->partProperties.partName = p.name;
    part->partProperties.partAmount = p.price;
    part->partProperties.partMaterial = Looks(p);
    part->partProperties.partImage = {PartPicture(p)};
    part->partProperties.PreRequisiteParts = p.prerequisites;
    part->partProperties.tankPartCategory = p.category;
    part->partProperties.Tasks = p.tasks;
    part->IsDamaged = p.damaged;
    part->rustRatio = p.workRatio;
    part->paintRatio = p.workRatio;

    auto* animator = object->AddComponent<engine::Animator>();
    animator->setController(PartAnimations(p.shape, restPositions[index]));
    animator->setEnabled(false);
    object->AddComponent<platform::outline::Outline>()->setEnabled(false);

    // Made before anything else is parented to the part object, which keeps it the first child. It
    // has no offset of its own, so moving the part carries the drawing and the collider along.
    engine::GameObject* mesh = engine.CreateGameObject(p.name + " Mesh", &object->transform());
    const models::PartModel model = models::ModelFor(data.name, p);
    auto* renderer = mesh->AddComponent<engine::MeshRenderer>(model.surface);
    // Sets the whole material list, so it comes before the surface painting is attached; done
    // later it would drop a material added after slot 0.
    renderer->setMaterials({part->partProperties.partMaterial[0]});
    auto* collider = mesh->AddComponent<engine::BoxCollider>();
    collider->setSize(p.shape.size);
    AttachSurfacePainting(*mesh, p.shape.mesh, p.shape.size, static_cast<std::uint32_t>(p.rustSeed),
                          p.rustAmount);
    models::AddModelPieces(engine, *mesh, *renderer, model, p.name);
    tank->tankParts.push_back(part);
  }
  return tank;
}

}  // namespace content
