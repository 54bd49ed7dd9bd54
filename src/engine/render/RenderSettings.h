#pragma once

#include <memory>
#include <vector>

#include "engine/core/Subsystem.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace engine {

// One baked light-map slot: the directional texture and the colour texture. Renderers point at a
// slot with `lightmapIndex`.
struct LightmapData {
  std::shared_ptr<Texture2D> lightmapDir;
  std::shared_ptr<Texture2D> lightmapColor;
};

// Scene-wide look: fog, ambient light, sky and light maps. Reached through
// engine.Get<RenderSettings>(). Like the objects of a scene, these belong to the scene: a scene
// load puts them back to their defaults before the next scene is built.
class RenderSettings : public Subsystem {
 public:
  enum class FogMode { Linear, Exponential, ExponentialSquared };

  explicit RenderSettings(Engine& engine) : Subsystem(engine) {}

  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0;
  float fogEndDistance = 300;

  Color ambientLight{0.21f, 0.23f, 0.26f, 1};
  float ambientIntensity = 1;
  // Sky: a material (colour and optional texture); when null, skyColor fills the background.
  MaterialPtr skybox;
  Color skyColor{0.45f, 0.6f, 0.8f, 1};

  std::vector<LightmapData> lightmaps;

  void ResetToDefaults();
  void SceneUnloading() override { ResetToDefaults(); }
};

}  // namespace engine
