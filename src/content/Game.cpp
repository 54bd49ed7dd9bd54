#include "content/Game.h"

#include <memory>

#include "content/DesignerData.h"
#include "content/MenuScene.h"
#include "content/WorkshopScene.h"
#include "engine/core/Engine.h"
#include "game/ui/ControlsHint.h"

namespace content {

std::string DefaultAssetsDir() {
  return TW_ASSETS_DIR;
}

bool RegisterGame(engine::Engine& engine, const GameConfig& config, std::string& error) {
  std::string assets = config.assetsDir.empty() ? DefaultAssetsDir() : config.assetsDir;
  std::vector<std::string> problems;
  auto tanks = LoadTanks(assets + "/tanks.json", problems);
  if (!tanks) {
    for (const auto& p : problems) error += (error.empty() ? "" : "\n") + p;
    engine.log().Error("Designer data refused: " + error);
    return false;
  }
  engine.SetAssetsRoot(assets);
  auto data = std::make_shared<TanksData>(std::move(*tanks));
  const bool desktop = config.desktopControls;
  // The controls the hints name start as the front end expects and follow the input from the
  // first frame on, the menu's taps included.
  engine.Get<game::ControlsInUse>().touchScreen = !desktop;
  engine.RegisterScene(
      1, "Workshop", [data, desktop](engine::Engine& e) { BuildWorkshopScene(e, *data, desktop); });
  engine.RegisterScene(0, "MainMenu", [data](engine::Engine& e) { BuildMenuScene(e, *data); });
  engine.LoadScene(0);
  return true;
}

}  // namespace content
