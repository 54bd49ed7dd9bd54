#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"

namespace {

engine::EngineOptions QuietOptions() {
  engine::EngineOptions o;
  o.dataDir = "/tmp/tankworks-bench";
  o.echoLog = false;
  return o;
}

struct Empty : engine::Behaviour {
  void Update() override {}
};

struct Ticker : engine::Behaviour {
  int ticks = 0;
  void Tick() { ++ticks; }
  const engine::InvokeTable& invokeTable() const override {
    static const auto t = engine::InvokeTable::Of<Ticker>({{"Tick", &Ticker::Tick}});
    return t;
  }
};

// One frame with N behaviours whose Update does nothing: the per-behaviour frame overhead.
void BM_FrameWithEmptyBehaviours(benchmark::State& state) {
  engine::Engine e(QuietOptions());
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) e.CreateGameObject("b")->AddComponent<Empty>();
  e.Step(0.016);
  for (auto _ : state) e.Step(0.016);
  // items_per_second counts behaviour updates; 1e9 / that figure is ns per behaviour.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameWithEmptyBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Scheduling N timed calls by name and running them all in one frame.
void BM_TimedCalls(benchmark::State& state) {
  engine::Engine e(QuietOptions());
  auto* t = e.CreateGameObject("t")->AddComponent<Ticker>();
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) t->Invoke("Tick", 0);
    e.Step(0.016);
  }
  benchmark::DoNotOptimize(t->ticks);
}
BENCHMARK(BM_TimedCalls)->Arg(10000)->Unit(benchmark::kMillisecond);

engine::Routine WaitForever() {
  for (;;) co_await engine::NextFrame{};
}

// One frame resuming N routines that wait for the next frame.
void BM_ResumeRoutines(benchmark::State& state) {
  engine::Engine e(QuietOptions());
  auto* owner = e.CreateGameObject("o")->AddComponent<Empty>();
  const auto n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) owner->StartCoroutine(WaitForever());
  e.Step(0.016);
  for (auto _ : state) e.Step(0.016);
}
BENCHMARK(BM_ResumeRoutines)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
