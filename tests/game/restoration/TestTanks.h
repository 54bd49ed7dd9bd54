#pragma once

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Sprite.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankPart.h"
#include "platform/outline/Outline.h"

// Tanks and parts as the scene builder makes them, for the workshop test fixtures.
namespace testtanks {

using game::Tank;
using game::TankPart;
using game::TaskState;

inline Tank* MakeTank(engine::Engine& e, const std::string& name, int id, int reward) {
  auto* tank = e.CreateGameObject(name)->AddComponent<Tank>();
  tank->tankName = name;
  tank->tankID = id;
  tank->missionReward = reward;
  return tank;
}

// A part with an animator, an outline (off), a collider and a mesh child with its look and
// overlay slots; its four looks are named "<name>.worn", ".1", ".cleaned", ".painted".
inline TankPart* AddPart(engine::Engine& e, Tank* tank, const std::string& name, int id,
                         const std::vector<TaskState>& tasks, int price) {
  engine::Engine::DeferAwakeScope scope(e);
  auto* object = e.CreateGameObject(name, &tank->gameObject().transform());
  auto* part = object->AddComponent<TankPart>();
  part->partProperties.partID = id;
  part->partProperties.Tasks = tasks;
  part->partProperties.partAmount = price;
  part->partProperties.partImage = {engine::Sprite::Create(nullptr, name + ".picture")};
  for (const char* look : {".worn", ".1", ".cleaned", ".painted"})
    part->partProperties.partMaterial.push_back(engine::Material::Create(name + look));
  object->AddComponent<engine::Animator>()->setEnabled(false);
  object->AddComponent<platform::outline::Outline>()->setEnabled(false);
  object->AddComponent<engine::BoxCollider>();
  auto* mesh = e.CreateGameObject(name + ".mesh", &object->transform());
  mesh->AddComponent<engine::MeshRenderer>()->setMaterials(
      {part->partProperties.partMaterial[0], engine::Material::Create(name + ".overlay")});
  tank->tankParts.push_back(part);
  return part;
}

}  // namespace testtanks
