#include "app/lib/HeadlessRunner.h"

#include <cstdio>

#include "app/lib/DemoScene.h"
#include "engine/core/Engine.h"

namespace app {

int RunHeadless(const CommandLine& cl) {
  engine::EngineOptions options;
  options.dataDir = cl.dataDir;
  options.seed = cl.seed;
  engine::Engine engine(options);
  if (cl.quiet) engine.log().SetEchoLevel(engine::LogLevel::Warning);
  RegisterDemoScene(engine);
  engine.LoadScene(0);
  long frames = cl.frames >= 0 ? cl.frames : 300;
  for (long i = 0; i < frames && !engine.quitRequested(); ++i) engine.Step(1.0 / 60.0);
  engine.Quit();
  return 0;
}

}  // namespace app
