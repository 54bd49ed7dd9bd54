#include "app/lib/HeadlessRunner.h"

#include <cstdio>
#include <iostream>

#include "app/lib/Autoplay.h"
#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "app/lib/ScenarioScript.h"
#include "engine/core/Engine.h"
#include "engine/io/AtomicFile.h"

namespace app {

namespace {

constexpr std::size_t kMaxScriptBytes = 1 << 20;

int RunScenario(const CommandLine& cl) {
  std::string error;
  auto text = engine::AtomicFile::Read(cl.scenarioFile, kMaxScriptBytes, &error);
  if (!text) {
    std::fprintf(stderr, "tankworks: cannot read the scenario: %s\n", error.c_str());
    return 2;
  }
  auto script = ScenarioScript::Parse(*text, error);
  if (!script) {
    std::fprintf(stderr, "tankworks: %s: %s\n", cl.scenarioFile.c_str(), error.c_str());
    return 2;
  }
  ScenarioRunner runner(
      cl, [&cl](engine::Engine& e, std::string& err) { return SetUpGame(e, cl, err); }, std::cout);
  return runner.Run(*script);
}

}  // namespace

int RunHeadless(const CommandLine& cl) {
  if (cl.mode == CommandLine::Mode::Scenario) return RunScenario(cl);
  if (cl.mode == CommandLine::Mode::Autoplay) return RunAutoplay(cl, std::cout);
  engine::EngineOptions options;
  options.dataDir = cl.dataDir;
  options.seed = cl.seed;
  engine::Engine engine(options);
  if (cl.quiet) engine.log().SetEchoLevel(engine::LogLevel::Warning);
  std::string error;
  if (!SetUpGame(engine, cl, error)) {
    std::fprintf(stderr, "tankworks: the game cannot start: %s\n", error.c_str());
    return 2;
  }
  long frames = cl.frames >= 0 ? cl.frames : 300;
  for (long i = 0; i < frames && !engine.quitRequested(); ++i) engine.Step(1.0 / 60.0);
  if (!engine.quitRequested()) engine.Quit();
  return 0;
}

}  // namespace app
