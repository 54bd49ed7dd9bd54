// The view ray's hover pass in a workshop of 500 colliders, once per frame in the game.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/player/Computer.h"
#include "game/player/PlayerInteraction.h"
#include "game/ui/UIController.h"
#include "platform/outline/Outline.h"

using game::Computer;
using game::PlayerInteraction;
using game::UIController;

namespace {

using engine::Vector3;

// The engine owns the eye and its view component, so both raw pointers are good only while
// `engine` lives. Returning the struct by value hands over the unique_ptr but leaves the Engine at
// its address, so they survive the return.
struct HoverScene {
  std::unique_ptr<engine::Engine> engine;
  PlayerInteraction* view = nullptr;
  engine::GameObject* eye = nullptr;
};

// The heads-up display pieces the pass writes to, 499 crates scattered over a 40 x 40 m
// workshop, the computer 2 m ahead of the eye, and the view ray 3.5 m long.
HoverScene Build() {
  HoverScene s;
  engine::EngineOptions o;
  o.dataDir = "/tmp/tankworks-bench";
  o.echoLog = false;
  s.engine = std::make_unique<engine::Engine>(o);
  engine::Engine& e = *s.engine;
  e.log().SetEcho(nullptr);
  {
    // The scope closes before RunFor, so the components wake with their texts, button, sprites and
    // ray length already in place.
    engine::Engine::DeferAwakeScope scope(e);
    auto* hud = e.CreateGameObject("HUD");
    auto* ui = hud->AddComponent<UIController>();
    auto* plate = e.CreateGameObject("NamePlate", &hud->transform());
    ui->hoverItemNameText =
        e.CreateGameObject("Name", &plate->transform())->AddComponent<engine::Text>();
    auto* button = e.CreateGameObject("PickButton", &hud->transform());
    e.CreateGameObject("Icon", &button->transform())->AddComponent<engine::Image>();
    ui->pickButton = button;
    ui->interactButtons = {engine::Sprite::Create(nullptr, "interact"),
                           engine::Sprite::Create(nullptr, "carry")};

    // The fixed seed gives both benchmarks the same crates. Braces evaluate their draws from left
    // to right, so x, y, z, then size is a fixed order; a draw added in between would change every
    // later crate.
    engine::Random r(7);
    for (int i = 0; i < 499; ++i) {
      auto* crate = e.CreateGameObject("Crate" + std::to_string(i));
      Vector3 at{r.Range(-19.0f, 19.0f), r.Range(0.2f, 3.0f), r.Range(-19.0f, 19.0f)};
      // A crate at x = -1.5 moves to 3.5. Moved crates end up between x = 3 and 7, and with a half
      // width of at most 0.75 they stay clear of the ray at x = 0.
      if (at.z > -1 && at.z < 5 && at.x > -2 && at.x < 2) at.x += 5;  // keep the line of sight
      crate->transform().setPosition(at);
      const float size = r.Range(0.2f, 1.5f);
      crate->AddComponent<engine::BoxCollider>()->setSize({size, size, size});
    }
    auto* pc = e.CreateGameObject("Computer");
    pc->transform().setPosition({0, 1.5f, 2});
    pc->AddComponent<engine::BoxCollider>()->setSize({0.9f, 0.6f, 0.15f});
    pc->AddComponent<platform::outline::Outline>()->setEnabled(false);
    pc->AddComponent<Computer>();

    s.eye = e.CreateGameObject("Eye");
    s.eye->transform().setPosition({0, 1.5f, 0});
    s.view = s.eye->AddComponent<PlayerInteraction>();
    s.view->envInteractionDistance = 3.5f;
  }
  e.RunFor(1.0);
  return s;
}

void BM_HoverPassOnTheComputer(benchmark::State& state) {
  HoverScene s = Build();
  s.eye->transform().setRotation(engine::Quaternion::identity());
  // The first pass runs untimed, so the loop measures a hover that is already established. If the
  // check fails, SkipWithError keeps the loop from running at all.
  s.view->HoverPass();
  if (!s.view->isAlreadyIntreact()) state.SkipWithError("the computer is not in view");
  for (auto _ : state) {
    s.view->HoverPass();
    benchmark::DoNotOptimize(s.view->currentInteractingObj.get());
  }
}
BENCHMARK(BM_HoverPassOnTheComputer)->Unit(benchmark::kMicrosecond);

void BM_HoverPassOnNothing(benchmark::State& state) {
  HoverScene s = Build();
  // Pitched up by 60 degrees, the 3.5 m ray reaches only z = 3.5 * cos 60 = 1.75, short of the
  // computer's front face at 2 - 0.075 = 1.925.
  s.eye->transform().setRotation(engine::Quaternion::Euler(-60, 0, 0));  // at the ceiling
  s.view->HoverPass();
  if (s.view->isAlreadyIntreact()) state.SkipWithError("something is in view");
  for (auto _ : state) {
    s.view->HoverPass();
    benchmark::DoNotOptimize(s.view->currentInteractingObj.get());
  }
}
BENCHMARK(BM_HoverPassOnNothing)->Unit(benchmark::kMicrosecond);

}  // namespace
