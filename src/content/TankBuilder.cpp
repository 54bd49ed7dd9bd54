#include "content/TankBuilder.h"

#include <algorithm>
#include <cmath>

#include "content/PartPictures.h"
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

// Off the tank: up and out to the part's side, as if lifted away by a crane.
engine::Vector3 OffsetFor(const ShapeData& shape) {
  float side = shape.position.x > 0.05f ? 1.0f : shape.position.x < -0.05f ? -1.0f : 0.0f;
  float along = side == 0 ? (shape.position.z >= 0 ? 1.0f : -1.0f) : 0.0f;
  // Lifted no higher than a standing player can still look at (about 2.2 m).
  float lift = std::clamp(2.2f - shape.position.y, 0.0f, 0.9f);
  return {side * 1.2f, lift, along * 1.2f};
}

// Half extents, along the tank's axes, of the part's shape turned by its rotation.
engine::Vector3 HalfExtents(const ShapeData& shape) {
  engine::Quaternion r = engine::Quaternion::Euler(shape.rotation);
  engine::Vector3 ax = r * engine::Vector3{shape.size.x / 2, 0, 0},
                  ay = r * engine::Vector3{0, shape.size.y / 2, 0},
                  az = r * engine::Vector3{0, 0, shape.size.z / 2};
  return {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
          std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
          std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
}

// Where each part hangs while it is off the tank. Neighbours lifted the same way would hang
// inside one another (a periscope inside the toolbox it stands on), and a part hidden inside
// another can be neither looked at nor put back; so, bigger parts first, a part that would touch
// one already placed is moved further out until it hangs free, outside the bigger one.
std::vector<engine::Vector3> OffPositions(const std::vector<PartData>& parts) {
  constexpr float kGap = 0.05f;
  std::vector<std::size_t> order(parts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto volume = [&](std::size_t i) {
    const engine::Vector3& s = parts[i].shape.size;
    return s.x * s.y * s.z;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return volume(a) > volume(b); });
  std::vector<engine::Vector3> centres(parts.size()), halves(parts.size());
  std::vector<std::size_t> placed;
  for (std::size_t index : order) {
    const ShapeData& shape = parts[index].shape;
    engine::Vector3 offset = OffsetFor(shape);
    engine::Vector3 out{offset.x, 0, offset.z};
    out = out.sqrMagnitude() > 0 ? out.normalized() * 0.4f : engine::Vector3{0, 0, 0.4f};
    engine::Vector3 half = HalfExtents(shape);
    engine::Vector3 at = shape.position + offset;
    auto touches = [&](engine::Vector3 c) {
      for (std::size_t i : placed)
        if (std::fabs(c.x - centres[i].x) < half.x + halves[i].x + kGap &&
            std::fabs(c.y - centres[i].y) < half.y + halves[i].y + kGap &&
            std::fabs(c.z - centres[i].z) < half.z + halves[i].z + kGap)
          return true;
      return false;
    };
    for (int step = 0; step < 12 && touches(at); ++step) at = at + out;
    centres[index] = at;
    halves[index] = half;
    placed.push_back(index);
  }
  return centres;
}

std::shared_ptr<engine::AnimatorController> PartAnimations(const ShapeData& shape,
                                                           engine::Vector3 off) {
  engine::Vector3 on = shape.position;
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
  // Worn steel is dull, a new part has a mill sheen, sanded metal shines and fresh paint is
  // glossy.
  auto make = [&](const char* look, engine::Color c, float smoothness) {
    auto m = engine::Material::Create(part.name + " " + look, c);
    m->setSmoothness(smoothness);
    return m;
  };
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

  const std::vector<engine::Vector3> offPositions = OffPositions(data.parts);
  for (std::size_t index = 0; index < data.parts.size(); ++index) {
    const PartData& p = data.parts[index];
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
    animator->setController(PartAnimations(p.shape, offPositions[index]));
    animator->setEnabled(false);
    object->AddComponent<platform::outline::Outline>()->setEnabled(false);

    engine::GameObject* mesh = engine.CreateGameObject(p.name + " Mesh", &object->transform());
    const models::PartModel model = models::ModelFor(data.name, p);
    auto* renderer = mesh->AddComponent<engine::MeshRenderer>(model.surface);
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
