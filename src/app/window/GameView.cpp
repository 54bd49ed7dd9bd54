#include "app/window/GameView.h"

#include "app/window/Crosshair.h"

namespace app {

bool GameView::Init(std::string& error) {
  return scene_.Init(error) && ui_.Init(error);
}

void GameView::Draw(engine::Engine& engine, int width, int height) {
  // The ads first: their banners set the strips the game's UI lays out around.
  ads_.Update(engine, width, height);
  scene_.Draw(engine, width, height);
  ui_.Draw(engine, width, height);
  DrawCrosshair(ui_, engine, width, height);
  ads_.Draw(ui_);
  // The cross and the ads go out in one draw.
  ui_.Flush();
}

}  // namespace app
