#include "app/lib/GameSetup.h"

#include "content/Game.h"
#include "engine/core/Engine.h"

namespace app {

bool SetUpGame(engine::Engine& engine, const CommandLine& /*cl*/, std::string& error) {
  return content::RegisterGame(engine, content::GameConfig{}, error);
}

}  // namespace app
