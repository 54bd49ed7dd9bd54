#pragma once

#include <vector>

#include "content/DesignerData.h"

namespace engine {
class Engine;
class GameObject;
}  // namespace engine

namespace game {
class Tank;
}

namespace content {

using game::Tank;

// What the workshop's 3D builders hand to the rest of the scene builder.
struct Workshop3D {
  std::vector<Tank*> tanks;
  Tank* paintableTank = nullptr;
  engine::GameObject* player = nullptr;
  engine::GameObject* camera = nullptr;
  engine::GameObject* computer = nullptr;
  engine::GameObject* sandingTool = nullptr;
  engine::GameObject* paintingGun = nullptr;
  engine::GameObject* tutorialZone = nullptr;
  engine::GameObject* footSteps = nullptr;
  std::vector<engine::GameObject*> markers;
};

// The room (floor, walls, lights, bench, computer), the tanks, the tools and pickup zones, the
// tutorial zone and footprints, and the player with camera. Gameplay managers and the HUD are
// built by the workshop scene builder around this.
Workshop3D BuildWorkshop3D(engine::Engine& engine, const TanksData& data);

}  // namespace content
