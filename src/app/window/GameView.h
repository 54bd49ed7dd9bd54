#pragma once

#include <string>

#include "app/window/AdView.h"
#include "app/window/SceneRenderer.h"
#include "app/window/UiRenderer.h"

namespace engine {
class Engine;
}

namespace app {

// One frame of the game on screen: the 3D scene, the UI over it, the simulated ads over both.
class GameView {
 public:
  // Needs the GL context current; false with the shader or font error.
  bool Init(std::string& error);
  // Draws the engine's state as it stands after its frame.
  void Draw(engine::Engine& engine, int width, int height);

  AdView& ads() { return ads_; }
  const SceneRenderer& scene() const { return scene_; }

 private:
  SceneRenderer scene_;
  UiRenderer ui_;
  AdView ads_;
};

}  // namespace app
