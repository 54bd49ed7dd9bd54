#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "content/DesignerData.h"
#include "content/TankBuilder.h"
#include "content/models/TankModels.h"
#include "engine/core/Engine.h"
#include "game/restoration/Tank.h"

namespace {

engine::EngineOptions QuietOptions() {
  engine::EngineOptions o;
  o.dataDir = "/tmp/tankworks-bench-models";
  o.echoLog = false;
  return o;
}

std::vector<content::TankData> Designs() {
  std::vector<std::string> errors;
  auto data = content::LoadTanks(std::string(TW_ASSETS_DIR) + "/tanks.json", errors);
  if (!data) return {};
  std::vector<content::TankData> kinds = data->tanks;
  kinds.push_back(data->paintableTank);
  return kinds;
}

// Four tanks of 40 parts each, their parts taken in turn from the designer's tanks (so every
// kind of model is among them).
std::vector<content::TankData> FourByForty() {
  const auto kinds = Designs();
  std::vector<content::TankData> tanks;
  for (int t = 0; t < 4 && !kinds.empty(); ++t) {
    content::TankData tank = kinds[static_cast<std::size_t>(t) % kinds.size()];
    tank.name = "BenchTank" + std::to_string(t);
    tank.parts.clear();
    for (int p = 0; p < 40; ++p) {
      const auto& from = kinds[static_cast<std::size_t>(p) % kinds.size()];
      content::PartData part = from.parts[static_cast<std::size_t>(p / 4) % from.parts.size()];
      part.id = t * 1000 + p;
      part.name = from.name + " " + part.name + " " + std::to_string(p);
      tank.parts.push_back(part);
    }
    tanks.push_back(tank);
  }
  return tanks;
}

// The workshop's tanks built with their models (the part objects, their fittings and trim, the
// generated meshes still waiting for a front end) and the frame that wakes them.
void BM_WorkshopTanksWithModels(benchmark::State& state) {
  const auto tanks = FourByForty();
  if (tanks.size() != 4) {
    state.SkipWithError("no designer data");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>(QuietOptions());
    state.ResumeTiming();
    {
      engine::Engine::DeferAwakeScope defer(*e);
      for (const auto& tank : tanks) benchmark::DoNotOptimize(content::BuildTank(*e, tank));
    }
    e->Step(1.0 / 60.0);
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorkshopTanksWithModels)->Unit(benchmark::kMillisecond);

// What a front end pays the first time it draws a tank: every part's skin, fittings and trim
// of all the designer's tanks made.
void BM_TankModelGeometry(benchmark::State& state) {
  const auto kinds = Designs();
  std::size_t vertices = 0;
  for (auto _ : state) {
    vertices = 0;
    for (const auto& tank : kinds)
      for (const auto& part : tank.parts) {
        const auto model = content::models::ModelFor(tank.name, part);
        for (const auto& mesh : {model.surface, model.fittings, model.trim})
          if (mesh) vertices += mesh->data().positions.size();
      }
    benchmark::DoNotOptimize(vertices);
  }
  state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_TankModelGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
