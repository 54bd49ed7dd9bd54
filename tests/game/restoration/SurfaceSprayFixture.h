#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/fx/ParticleSystem.h"
#include "engine/math/Quaternion.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Mesh.h"
#include "game/player/Tool.h"
#include "game/restoration/SurfacePainting.h"
#include "game/restoration/WorkshopFixture.h"
#include "platform/painting/CoverageCounterComponent.h"
#include "platform/painting/PaintableTextureComponent.h"
#include "platform/painting/SurfaceProjection.h"

namespace surfacetest {

using game::AttachSprayBrush;
using game::AttachSurfacePainting;
using game::SaveableTankProperties;
using game::Tank;
using game::TankPart;
using game::TaskState;
using game::Tool;
using game::ToolType;

// A workshop with surface parts built the way the scene builder makes them (the part object,
// its mesh child with renderer, collider and the surface-painting components) and the two
// sprayed tools of the workshop (sander and painting gun with their particle sprays), carried
// in the player's hand through the camera.
class SurfaceSpray : public workshoptest::Workshop {
 protected:
  static constexpr float kPartDistance = 1.0f;

  // A surface part standing free at `at`, `size` across, its rust covering `rust` of the
  // surface.
  TankPart* AddSurfacePart(Tank* tank, const std::string& name, int id, engine::Vector3 at,
                           engine::Vector3 size, float rust = 0.6f,
                           const std::vector<TaskState>& tasks = workshoptest::kSurface) {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = Child(&tank->gameObject(), name);
    object->transform().setPosition(at);
    auto* part = object->AddComponent<TankPart>();
    part->partProperties.partID = id;
    part->partProperties.Tasks = tasks;
    for (const char* look : {".worn", ".1", ".cleaned", ".painted"})
      part->partProperties.partMaterial.push_back(engine::Material::Create(name + look));
    object->AddComponent<engine::Animator>()->setEnabled(false);
    object->AddComponent<platform::outline::Outline>()->setEnabled(false);
    auto* mesh = Child(object, name + " Mesh");
    auto* renderer = mesh->AddComponent<engine::MeshRenderer>(
        engine::Mesh::Primitive(engine::PrimitiveType::Box, size));
    renderer->setMaterials({part->partProperties.partMaterial[0]});
    mesh->AddComponent<engine::BoxCollider>()->setSize(size);
    AttachSurfacePainting(*mesh, engine::PrimitiveType::Box, size, static_cast<std::uint32_t>(id),
                          rust);
    // Most tests aim the spray from wherever they like, not from a standing player's eye.
    if (!standingPlayer) {
      mesh->GetComponent<platform::painting::PaintableTextureComponent>()->sprayReach =
          platform::painting::SprayReach::Anywhere();
    }
    tank->tankParts.push_back(part);
    return part;
  }

  // A tool with its spray as the scene has it: a cone of droplets from the nozzle.
  Tool* AddTool(const std::string& name, ToolType type, engine::Vector3 at) {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* object = engine_.CreateGameObject(name);
    object->transform().setPosition(at);
    auto* tool = object->AddComponent<Tool>();
    tool->toolType = type;
    auto* nozzle = Child(object, type == ToolType::PaintingGun ? "Paint Spray" : "Sanding Dust");
    nozzle->transform().setLocalPosition({0, 0, 0.35f});
    auto* ps = nozzle->AddComponent<engine::ParticleSystem>();
    ps->main.playOnAwake = false;
    ps->main.startLifetime = {0.5f, 0.7f};
    ps->main.startSpeed = {5.0f, 6.0f};
    ps->main.startSize = 0.05f;
    ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
    ps->main.maxParticles = 400;
    ps->emission.rateOverTime = 120;
    ps->shape.angle = 9;
    ps->shape.radius = 0.03f;
    AttachSprayBrush(*nozzle, type == ToolType::SandingTool, {0.3f, 0.35f, 0.2f, 1});
    if (type == ToolType::PaintingGun) nozzle->SetActive(false);
    return tool;
  }

  // The workshop with one tank holding the part, after its start; `saved` is the tank's saved
  // progress, if any.
  void BuildScene(const std::vector<SaveableTankProperties>& saved = {},
                  engine::Vector3 partSize = {0.6f, 0.4f, 0.6f}, float rust = 0.6f) {
    tank = MakeTank("Scout");
    part = AddSurfacePart(tank, "Hull", 1001, partAt, partSize, rust);
    size = partSize;
    sander = AddTool("Sanding Tool", ToolType::SandingTool, {-3, 1, 0});
    gun = AddTool("Painting Gun", ToolType::PaintingGun, {-2, 1, 0});
    if (!saved.empty()) SaveProgress(tank, saved);
    StartWorkshop();
    manager->ActiveTank(true, 0);  // the order's tank in the workshop
    engine_.log().ClearCapture();
  }

  // Takes the tool into the player's hand through its own interaction; the spray points along
  // the camera's view.
  void TakeInHand(Tool* tool) {
    if (auto* held = game->currentPicketItem.get()) {
      held->GetComponent<Tool>()->ThrowPickedObjects();
      held->SetActive(false);
    }
    tool->OnInteract();
    ASSERT_EQ(game->currentPicketItem.get(), &tool->gameObject());
    Seconds(0.6);  // the move into view
  }

  engine::ParticleSystem* Spray(Tool* tool) const {
    return tool->GetComponentInChildren<engine::ParticleSystem>(true);
  }

  // A floor slab whose top is at `top`.
  void AddFloor(float top) {
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* floor = engine_.CreateGameObject("Floor");
    floor->transform().setPosition({0, top - 0.1f, 4});
    floor->AddComponent<engine::BoxCollider>()->setSize({10, 0.2f, 10});
  }

  // Points the camera (and the carried tool's spray) from `from` at `to`.
  void Aim(engine::Vector3 from, engine::Vector3 to) {
    engine::Vector3 forward = (to - from).normalized();
    engine::Vector3 up =
        std::abs(forward.y) > 0.9f ? engine::Vector3::forward() : engine::Vector3::up();
    camera->transform().setPosition(from);
    camera->transform().setRotation(engine::Quaternion::LookRotation(forward, up));
  }

  // Holds the spray on for `seconds` while it points from `from` at `to`.
  void SprayAt(Tool* tool, engine::Vector3 from, engine::Vector3 to, double seconds) {
    Aim(from, to);
    Spray(tool)->Play();
    Seconds(seconds);
    Spray(tool)->Stop();
  }

  // Sweeps the spray over every face of the part from kPartDistance away, row by row, the way
  // a player covers a part.
  void SweepAllFaces(Tool* tool, double dwell = 0.2, float step = 0.12f, bool underside = true) {
    const engine::Vector3 half = size * 0.5f;
    const engine::Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
      for (float sign : {1.0f, -1.0f}) {
        const engine::Vector3 n = axes[a] * sign;
        if (!underside && a == 1 && sign < 0) continue;
        const engine::Vector3 u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
        const float hu = Dot(u, half), hv = Dot(v, half), hn = Dot(axes[a], half);
        Spray(tool)->Play();
        for (float s = -hu; s <= hu + 1e-4f; s += step) {
          for (float t = -hv; t <= hv + 1e-4f; t += step) {
            const engine::Vector3 spot = partAt + n * hn + u * s + v * t;
            Aim(spot + n * kPartDistance, spot);
            Seconds(dwell);
          }
        }
        Spray(tool)->Stop();
      }
    }
    Seconds(1.0);  // the last droplets land
  }

  static float Dot(engine::Vector3 a, engine::Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  }

  platform::painting::CoverageCounterComponent* Counter() const {
    return part->channelCounter.get();
  }
  platform::painting::PaintableTextureComponent* Surface() const {
    return part->transform()
        .GetChild(0)
        ->gameObject()
        .GetComponent<platform::painting::PaintableTextureComponent>();
  }
  float Remaining() const {
    return static_cast<float>(Counter()->alphaCount()) / static_cast<float>(Counter()->total());
  }
  engine::Renderer* Renderer() const { return part->MeshRenderer(); }
  // The overlay pixel showing the spot of the part's surface at `local` (in the part's frame)
  // with outward normal `normal`.
  engine::Color32 OverlayAt(engine::Vector3 local, engine::Vector3 normal) const {
    const auto shape = platform::painting::SurfaceProjection::Box(size);
    const engine::Vector2 uv = shape.ToUv(local, normal);
    const auto& overlay = Surface()->overlay();
    return overlay->GetPixel(static_cast<int>(uv.x * overlay->width()),
                             static_cast<int>(uv.y * overlay->height()));
  }

  engine::Vector3 partAt{0, 1.5f, 4};
  // Parts keep the reach the game gives them: a player standing on a floor at y = 0.
  bool standingPlayer = false;
  engine::Vector3 size;
  Tank* tank = nullptr;
  TankPart* part = nullptr;
  Tool* sander = nullptr;
  Tool* gun = nullptr;
};

}  // namespace surfacetest
