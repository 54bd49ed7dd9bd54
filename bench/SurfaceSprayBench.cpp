#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "game/restoration/SurfacePainting.h"
#include "game/restoration/TankPart.h"
#include "platform/painting/HiddenSurface.h"
#include "platform/painting/PaintableComponent.h"
#include "platform/painting/PaintableTextureComponent.h"

using game::AttachSprayBrush;
using game::AttachSurfacePainting;
using game::TankPart;
using game::TaskState;

namespace {

engine::EngineOptions QuietOptions() {
  engine::EngineOptions o;
  o.dataDir = "/tmp/tankworks-bench-surface";
  o.echoLog = false;
  return o;
}

// A Scout hull (2.6 x 0.9 x 4.4 m) as the scene builder makes it, standing on the floor.
engine::GameObject* Hull(engine::Engine& e) {
  auto* floor = e.CreateGameObject("Floor");
  floor->transform().setPosition({0, -0.1f, 0});
  floor->AddComponent<engine::BoxCollider>()->setSize({30, 0.2f, 30});
  auto* part = e.CreateGameObject("Scout Hull");
  part->transform().setPosition({0, 0.85f, 0});
  part->AddComponent<TankPart>()->partProperties.Tasks = {TaskState::Sanding, TaskState::Painting};
  auto* mesh = e.CreateGameObject("Scout Hull Mesh", &part->transform());
  const engine::Vector3 size{2.6f, 0.9f, 4.4f};
  mesh->AddComponent<engine::MeshRenderer>(
      engine::Mesh::Primitive(engine::PrimitiveType::Box, size), engine::Material::Create("worn"));
  mesh->AddComponent<engine::BoxCollider>()->setSize(size);
  AttachSurfacePainting(*mesh, engine::PrimitiveType::Box, size, 11, 0.7f);
  return mesh;
}

// One frame in which 300 droplets of the sander's spray land on the hull: the physics and
// particle step, the hits through ParticleCollision and the paintable, the brush stamps, the
// counter's publication and the overlay's refresh. The mask is put back now and then, outside
// the timing, so the stamps keep doing real work.
void BM_SprayFrame300HitsThroughTheComponents(benchmark::State& state) {
  engine::Engine e(QuietOptions());
  engine::GameObject* mesh = Hull(e);
  auto* nozzle = e.CreateGameObject("Sanding Dust");
  nozzle->transform().setPosition({0, 0.9f, 2.25f});
  nozzle->transform().setEulerAngles({0, 180, 0});
  auto* spray = nozzle->AddComponent<engine::ParticleSystem>();
  spray->main.playOnAwake = false;
  spray->main.startLifetime = 0.6f;
  spray->main.startSpeed = {5.0f, 6.0f};
  spray->main.simulationSpace = engine::ParticleSimulationSpace::World;
  spray->main.maxParticles = 1000;
  spray->shape.angle = 11;
  spray->shape.radius = 0.03f;
  // Without a brush the same frame only carries the droplets and their hits: the difference is
  // the stamping.
  if (state.range(0) == 1) AttachSprayBrush(*nozzle, true, {});
  e.Step(0.02);

  auto* surface = mesh->GetComponent<platform::painting::PaintableTextureComponent>();
  const auto* paintable = mesh->GetComponent<platform::painting::PaintableComponent>();
  long frames = 0;
  for (auto _ : state) {
    spray->Emit(300);
    e.Step(0.02);
    if (++frames % 32 == 0) {
      state.PauseTiming();
      surface->ResetMask();
      state.ResumeTiming();
    }
  }
  state.counters["hits_per_frame"] =
      static_cast<double>(paintable->hitCount()) / static_cast<double>(frames);
}
BENCHMARK(BM_SprayFrame300HitsThroughTheComponents)
    ->ArgName("brush")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// The search for the hull's hidden texels, run once in the frame the hull is first sprayed.
void BM_HiddenSurfaceOfTheHull(benchmark::State& state) {
  engine::Engine e(QuietOptions());
  engine::GameObject* mesh = Hull(e);
  e.Step(0.02);
  const auto shape = platform::painting::SurfaceProjection::Box({2.6f, 0.9f, 4.4f});
  auto& world = e.Get<engine::PhysicsWorld>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        platform::painting::HiddenSurface::Find(world, *mesh, shape, 256, 256));
  }
}
BENCHMARK(BM_HiddenSurfaceOfTheHull)->Unit(benchmark::kMillisecond);

}  // namespace
