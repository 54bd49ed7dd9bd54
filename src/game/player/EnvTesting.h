#pragma once

#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture2D.h"

namespace engine {
class GameObject;
}

namespace game {

// A testing aid a scene may carry: the A and S keys switch the scene's baked lighting to the day
// or the night set (light maps, sky and fog colour), the D key moves the test panel.
class EnvTesting : public engine::Behaviour {
 public:
  // How far below its anchor SetPanel puts the panel's top edge.
  static constexpr float kPanelDrop = 80.0f;

  engine::Ref<engine::GameObject> testPanel;
  engine::MaterialPtr daySkybox;
  engine::MaterialPtr nightSkybox;
  engine::Color dayFogColor;
  engine::Color nightFogColor;
  // One texture per light-map slot; the colour arrays in the order of the directional ones.
  std::vector<std::shared_ptr<engine::Texture2D>> dayTimeDir;
  std::vector<std::shared_ptr<engine::Texture2D>> dayTimecolor;
  std::vector<std::shared_ptr<engine::Texture2D>> nightTimeDir;
  std::vector<std::shared_ptr<engine::Texture2D>> nightTimecolor;

  std::vector<engine::LightmapData> dayTimeMaps;
  std::vector<engine::LightmapData> nightTimeMaps;

  void GetLightMaps();
  void ApplyDayTime();
  void ApplyNightTime();
  void SetPanel();

  void Start() override;
  void Update() override;

 private:
  std::vector<engine::LightmapData> BuildMaps(
      const std::vector<std::shared_ptr<engine::Texture2D>>& dir,
      const std::vector<std::shared_ptr<engine::Texture2D>>& color, const char* set);
};

}  // namespace game
