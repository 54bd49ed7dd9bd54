/*
 * Times the way from saved progress to a spawned tank. A short-lived engine first writes one save
 * per tank and the settings of the order. Each iteration then builds a fresh engine on the same
 * data folder, with its display, tanks and parts, while the clock is stopped. The clock runs for
 * loading the saves, starting the manager's coroutine and stepping the frames that carry it. A
 * tank's name ties it to its save, and a part's index decides both its tasks and its saved
 * progress, so the helpers must agree on both.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/persistence/SerializationManager.h"
#include "game/restoration/SaveableTankProperties.h"
#include "game/restoration/Tank.h"
#include "game/restoration/TankManager.h"
#include "game/restoration/TankPart.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"

using game::SaveableTankProperties;
using game::SerializationManager;
using game::Tank;
using game::TankManager;
using game::TankPart;
using game::TaskState;
using game::UIController;

namespace {

constexpr int kTanks = 4;
constexpr int kPartsPerTank = 40;

// The setup engine and the timed ones must share this folder, since the files in it are all that
// passes between them.
engine::EngineOptions QuietOptions() {
  engine::EngineOptions o;
  o.dataDir = "/tmp/tankworks-bench-restoration";
  o.echoLog = false;
  return o;
}

std::string TankName(int t) {
  return "BenchTank" + std::to_string(t);
}

// Saved progress of a tank in the middle of its order: every task position of both kinds of
// part, with some removable parts waiting in storage.
std::vector<SaveableTankProperties> Progress() {
  std::vector<SaveableTankProperties> records;
  for (int p = 0; p < kPartsPerTank; ++p) {
    // Positions cycle through 0, 1 and 2, against two tasks per part. The flag is set when p is a
    // multiple of 4 but not of 3: p = 4 gives {1, true}, p = 2 gives {2, false} and p = 12 gives
    // {0, false}. That marks six parts per tank: 4, 8, 16, 20, 28 and 32.
    const int k = p % 3;
    records.push_back({k, p % 2 == 0 && k > 0 && p % 4 != 2});
  }
  return records;
}

// Points into objects the engine owns, so it must not be used once that engine is reset.
struct Workshop {
  TankManager* manager = nullptr;
  std::vector<Tank*> tanks;
};

void BuildHud(engine::Engine& e) {
  auto* hud = e.CreateGameObject("HUD");
  auto* ui = hud->AddComponent<UIController>();
  auto* contentObject = e.CreateGameObject("Content", &hud->transform());
  ui->content = contentObject->AddComponent<engine::RectTransform>();
  auto* grid = e.CreateGameObject("Grid", &contentObject->transform());
  ui->gridLayoutGroup = grid->AddComponent<engine::GridLayoutGroup>();
  // The factory captures nothing and takes its engine as an argument. It opens its own scope
  // because it can be called after the one in BuildWorkshop has closed, and an entry should wake
  // with all its children attached.
  ui->partUI = [](engine::Engine& en) {
    engine::Engine::DeferAwakeScope scope(en);
    auto* entry = en.CreateGameObject("PartEntry");
    auto* nameBox = en.CreateGameObject("NameBox", &entry->transform());
    en.CreateGameObject("Name", &nameBox->transform())->AddComponent<engine::Text>();
    en.CreateGameObject("Picture", &entry->transform())->AddComponent<engine::Image>();
    auto* button = en.CreateGameObject("Repair", &entry->transform());
    button->AddComponent<engine::Image>();
    button->AddComponent<engine::Button>();
    en.CreateGameObject("Fill", &button->transform())->AddComponent<engine::Image>();
    en.CreateGameObject("Price", &button->transform())->AddComponent<engine::Text>();
    return entry;
  };
}

Workshop BuildWorkshop(engine::Engine& e) {
  engine::Engine::DeferAwakeScope scope(e);
  BuildHud(e);
  Workshop w;
  for (int t = 0; t < kTanks; ++t) {
    auto* tank = e.CreateGameObject(TankName(t))->AddComponent<Tank>();
    tank->tankName = TankName(t);
    tank->tankID = t + 1;
    for (int p = 0; p < kPartsPerTank; ++p) {
      auto* object = e.CreateGameObject("Part" + std::to_string(p), &tank->transform());
      auto* part = object->AddComponent<TankPart>();
      // Ids stay unique across tanks because 40 parts fit below the step of 100: part 7 of tank 2
      // gets 207.
      part->partProperties.partID = t * 100 + p;
      // Even parts are the removable ones, the same parity Progress() uses for its storage flag;
      // change both together.
      part->partProperties.Tasks =
          p % 2 == 0 ? std::vector{TaskState::Disassembling, TaskState::Assembling}
                     : std::vector{TaskState::Sanding, TaskState::Painting};
      for (int m = 0; m < 4; ++m)
        part->partProperties.partMaterial.push_back(engine::Material::Create("look"));
      object->AddComponent<engine::Animator>()->setEnabled(false);
      object->AddComponent<platform::outline::Outline>()->setEnabled(false);
      object->AddComponent<engine::BoxCollider>();
      auto* mesh = e.CreateGameObject("Mesh", &object->transform());
      // The first slot shares the part's own first material, and the second holds a separate
      // overlay.
      mesh->AddComponent<engine::MeshRenderer>()->setMaterials(
          {part->partProperties.partMaterial[0], engine::Material::Create("overlay")});
      tank->tankParts.push_back(part);
    }
    w.tanks.push_back(tank);
  }
  w.manager = e.CreateGameObject("TankManager")->AddComponent<TankManager>();
  for (Tank* tank : w.tanks) w.manager->TotalTanks.push_back(tank);
  return w;
}

// Workshop start of 4 tanks of 40 parts: the four save files loaded into the parts, then the
// tank manager's whole multi-frame initialisation (first runs, part initialisation, storage
// list, deactivation and restore of the tank in process).
void BM_WorkshopStart(benchmark::State& state) {
  {
    engine::Engine setup(QuietOptions());
    for (int t = 0; t < kTanks; ++t)
      SerializationManager::Save(setup, Progress(), TankName(t) + "_PartsSaveData");
    setup.settings().SetInt("process1", 1);
    setup.settings().SetInt("randomNumber", 1);
    // Saved explicitly, because this engine is gone at the end of the block and the timed engines
    // are separate objects.
    setup.settings().Save();
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto e = std::make_unique<engine::Engine>(QuietOptions());
    Workshop w = BuildWorkshop(*e);
    state.ResumeTiming();

    // The progress goes into the parts before the manager starts, so its initialisation works on
    // restored parts.
    for (Tank* tank : w.tanks) tank->LoadTankPartProperties();
    w.manager->StartCoroutine(w.manager->InitilizeTank());
    for (int frame = 0; frame < 4; ++frame) e->Step(1.0 / 60.0);
    benchmark::DoNotOptimize(w.manager->tankIsSpawned);
    // Guards against timing a start that restored nothing: at least one part must have reached
    // storage. After SkipWithError the loop has to be left by hand, hence the break.
    if (!w.manager->tankIsSpawned || w.manager->tankPartsById.empty()) {
      state.SkipWithError("the saved order or the parts in storage were not restored");
      break;
    }

    // Destroying the engine is kept off the clock, and timing resumes so that the next iteration's
    // PauseTiming finds it running.
    state.PauseTiming();
    e.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WorkshopStart)->Unit(benchmark::kMillisecond);

}  // namespace
