#include "content/TankBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/PartPictures.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/restoration/SurfacePainting.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankPart.h"
#include "platform/outline/Outline.h"

namespace content {

namespace {

// Off the tank: up and out to the part's side, as if lifted away by a crane.
engine::Vector3 OffsetFor(const ShapeData& shape) {
  float side = shape.position.x > 0.05f ? 1.0f : shape.position.x < -0.05f ? -1.0f : 0.0f;
  float along = side == 0 ? (shape.position.z >= 0 ? 1.0f : -1.0f) : 0.0f;
  // Lifted no higher than a standing player can still look at (about 2.2 m).
  float lift = std::clamp(2.2f - shape.position.y, 0.0f, 0.9f);
  return {side * 1.2f, lift, along * 1.2f};
}

std::shared_ptr<engine::AnimatorController> PartAnimations(const ShapeData& shape) {
  engine::Vector3 on = shape.position, off = shape.position + OffsetFor(shape);
  auto takeOff = engine::AnimationClip::Create("TakeOff");
  takeOff->AddPositionKeys("", {{0.0f, on}, {0.4f, off}});
  auto putBack = engine::AnimationClip::Create("Assembly");
  putBack->AddPositionKeys("", {{0.0f, off}, {0.45f, on}});
  auto controller = engine::AnimatorController::Create("Part");
  controller->AddState("TakeOff", takeOff);
  controller->AddState("Assembly", putBack);
  controller->AddTransition("", "Assembly", "Assembly");
  return controller;
}

std::vector<engine::MaterialPtr> Looks(const PartData& part) {
  auto make = [&](const char* look, engine::Color c) {
    return engine::Material::Create(part.name + " " + look, c);
  };
  return {make("worn", part.looks.worn), make("unused", part.looks.unused),
          make("cleaned", part.looks.cleaned), make("painted", part.looks.painted)};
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

  for (const PartData& p : data.parts) {
    engine::GameObject* object = engine.CreateGameObject(p.name, &root->transform());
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
    animator->setController(PartAnimations(p.shape));
    animator->setEnabled(false);
    object->AddComponent<platform::outline::Outline>()->setEnabled(false);

    engine::GameObject* mesh = engine.CreateGameObject(p.name + " Mesh", &object->transform());
    auto* renderer = mesh->AddComponent<engine::MeshRenderer>(
        engine::Mesh::Primitive(p.shape.mesh, p.shape.size));
    renderer->setMaterials({part->partProperties.partMaterial[0]});
    auto* collider = mesh->AddComponent<engine::BoxCollider>();
    collider->setSize(p.shape.size);
    AttachSurfacePainting(*mesh, p.shape.mesh, p.shape.size, static_cast<std::uint32_t>(p.rustSeed),
                          p.rustAmount);
    tank->tankParts.push_back(part);
  }
  return tank;
}

}  // namespace content
