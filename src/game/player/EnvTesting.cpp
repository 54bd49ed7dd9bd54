/*
 * Pairs directional and colour textures into day and night light-map sets once at start, then
 * copies the chosen set, sky and fog colour into the render settings on a key press. A third key
 * resizes the test panel.
 */
#include "game/player/EnvTesting.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"

namespace game {

void EnvTesting::Start() {
  GetLightMaps();
}

std::vector<engine::LightmapData> EnvTesting::BuildMaps(
    const std::vector<std::shared_ptr<engine::Texture2D>>& dir,
    const std::vector<std::shared_ptr<engine::Texture2D>>& color, const char* set) {
  if (color.size() < dir.size()) {
    engine().log().Warning(std::string("EnvTesting: ") + set + " light maps have " +
                           std::to_string(dir.size()) + " directional but only " +
                           std::to_string(color.size()) +
                           " colour textures; the missing slots get no colour texture");
  }
  std::vector<engine::LightmapData> maps;
  maps.reserve(dir.size());
  for (std::size_t i = 0; i < dir.size(); ++i) {
    // The directional list decides the slot count: with three directional and two colour textures,
    // slot 2 gets a null colour. Surplus colour textures are ignored.
    maps.push_back({dir[i], i < color.size() ? color[i] : nullptr});
  }
  return maps;
}

void EnvTesting::GetLightMaps() {
  dayTimeMaps = BuildMaps(dayTimeDir, dayTimecolor, "day");
  nightTimeMaps = BuildMaps(nightTimeDir, nightTimecolor, "night");
}

void EnvTesting::ApplyDayTime() {
  auto& rs = engine().Get<engine::RenderSettings>();
  // Uses the maps built by GetLightMaps, so texture lists changed later have no effect until it
  // runs again.
  rs.lightmaps = dayTimeMaps;
  rs.skybox = daySkybox;
  rs.fogColor = dayFogColor;
}

void EnvTesting::ApplyNightTime() {
  auto& rs = engine().Get<engine::RenderSettings>();
  rs.lightmaps = nightTimeMaps;
  rs.skybox = nightSkybox;
  rs.fogColor = nightFogColor;
}

void EnvTesting::SetPanel() {
  engine::GameObject* panel = testPanel.get();
  // A missing panel and a panel without a rect transform end in the same warning.
  engine::RectTransform* rt = panel ? panel->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) {
    engine().log().Warning("EnvTesting: the test panel has no rect transform to move");
    return;
  }
  // The upper-right corner's offset from its anchor is anchoredPosition + sizeDelta * (1 - pivot);
  // moving it keeps the lower-left corner where it is.
  auto setOffsetMax = [rt](engine::Vector2 value) {
    engine::Vector2 current{rt->anchoredPosition.x + rt->sizeDelta.x * (1 - rt->pivot.x),
                            rt->anchoredPosition.y + rt->sizeDelta.y * (1 - rt->pivot.y)};
    engine::Vector2 offset = value - current;
    // Size takes the whole offset and position only the pivot's share, which holds the opposite
    // corner still.
    rt->sizeDelta += offset;
    rt->anchoredPosition += engine::Vector2{offset.x * rt->pivot.x, offset.y * rt->pivot.y};
  };
  setOffsetMax({0, 0});
  // With pivot 0.5, height 200 and position 0, the first call gives height 100 at -50, and this
  // one height 20 at -90: top at -80, bottom still at -100. Targets are absolute, so repeating it
  // changes nothing.
  setOffsetMax({0, -kPanelDrop});
}

void EnvTesting::Update() {
  const auto& keys = engine().Get<engine::Input>();
  if (keys.GetKeyDown(engine::KeyCode::A)) ApplyDayTime();
  if (keys.GetKeyDown(engine::KeyCode::S)) ApplyNightTime();
  if (keys.GetKeyDown(engine::KeyCode::D)) SetPanel();
}

}  // namespace game
