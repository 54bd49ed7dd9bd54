#include "app/lib/HeadlessRunner.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace app {

namespace {

// Until the workshop exists the headless modes run the engine's demo: a turntable that logs
// its heading once a second, enough to see the frame loop, timed calls and routines at work.
class Turntable : public engine::Behaviour {
 public:
  void Start() override { StartCoroutine(Report()); }
  void Update() override { transform().Rotate({0, 90.0f * engine().time().deltaTime, 0}); }

 private:
  engine::Routine Report() {
    for (;;) {
      co_await engine::WaitSeconds{1.0};
      engine().log().Info("Turntable heading " +
                          std::to_string(static_cast<int>(transform().eulerAngles().y)));
    }
  }
};

}  // namespace

int RunHeadless(const CommandLine& cl) {
  engine::EngineOptions options;
  options.dataDir = cl.dataDir;
  options.seed = cl.seed;
  engine::Engine engine(options);
  if (cl.quiet) engine.log().SetEchoLevel(engine::LogLevel::Warning);
  engine.RegisterScene(0, "Demo", [](engine::Engine& e) {
    e.CreateGameObject("Turntable")->AddComponent<Turntable>();
  });
  engine.LoadScene(0);
  long frames = cl.frames >= 0 ? cl.frames : 300;
  for (long i = 0; i < frames && !engine.quitRequested(); ++i) engine.Step(1.0 / 60.0);
  engine.Quit();
  return 0;
}

}  // namespace app
