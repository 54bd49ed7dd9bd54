#include "content/Game.h"

#include <memory>

#include "content/DesignerData.h"
#include "content/MenuScene.h"
#include "content/WorkshopScene.h"
#include "engine/core/Engine.h"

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
  engine.RegisterScene(
      1, "Workshop", [data, desktop](engine::Engine& e) { BuildWorkshopScene(e, *data, desktop); });
  engine.RegisterScene(0, "MainMenu", [data](engine::Engine& e) { BuildMenuScene(e, *data); });
  engine.LoadScene(0);
  return true;
}

}  // namespace content
