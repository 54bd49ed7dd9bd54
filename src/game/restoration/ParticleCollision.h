#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "game/restoration/ToolType.h"

namespace platform::painting {
class CoverageCounterComponent;
class PaintableComponent;
class PaintableTextureComponent;
}  // namespace platform::painting

namespace game {

class TankPart;

// On a part's mesh (its first child): when a spray's particles hit the mesh, wakes the mesh's
// surface-painting components and tells the part, whose watchers measure the work.
class ParticleCollision : public engine::Behaviour {
 public:
  void OnParticleCollision(engine::GameObject& other) override;

  // Enables the paintable, the paintable texture and the coverage counter of this object, each
  // if present, so the scene can keep them off until the part is first sprayed.
  void EnablePaintingComponents();

 private:
  // Hits come by the hundred per frame, so what they reach is found once and looked up again
  // only while missing (a component added later is still found).
  engine::Ref<platform::painting::PaintableComponent> paintable_;
  engine::Ref<platform::painting::PaintableTextureComponent> texture_;
  engine::Ref<platform::painting::CoverageCounterComponent> counter_;
  engine::Ref<TankPart> part_;
  // The spray of the previous hit and the tool it belongs to.
  engine::Ref<engine::GameObject> lastSpray_;
  ToolType lastTool_ = ToolType::None;
};

}  // namespace game
