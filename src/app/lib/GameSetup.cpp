#include "app/lib/GameSetup.h"

#include "app/lib/DemoScene.h"
#include "engine/core/Engine.h"

namespace app {

bool SetUpGame(engine::Engine& engine, const CommandLine& /*cl*/, std::string& /*error*/) {
  RegisterDemoScene(engine);
  engine.LoadScene(0);
  return true;
}

}  // namespace app
