/*
 * Puts the scene-wide look back by copying from a freshly constructed object, so the default
 * values stay written in the header's member initialisers.
 */
#include "engine/render/RenderSettings.h"

namespace engine {

void RenderSettings::ResetToDefaults() {
  // A field added to the class needs a line below, or it outlives its scene.
  RenderSettings defaults(engine());
  fog = defaults.fog;
  fogColor = defaults.fogColor;
  fogMode = defaults.fogMode;
  fogDensity = defaults.fogDensity;
  fogStartDistance = defaults.fogStartDistance;
  fogEndDistance = defaults.fogEndDistance;
  ambientLight = defaults.ambientLight;
  ambientIntensity = defaults.ambientIntensity;
  skybox.reset();
  skyColor = defaults.skyColor;
  lightmaps.clear();
}

}  // namespace engine
