#include "game/restoration/ParticleCollision.h"

#include "engine/core/GameObject.h"
#include "game/restoration/TankPart.h"
#include "game/restoration/ToolHolder.h"
#include "platform/painting/CoverageCounterComponent.h"
#include "platform/painting/PaintableComponent.h"
#include "platform/painting/PaintableTextureComponent.h"

namespace game {

namespace {

template <class T>
void Wake(engine::Ref<T>& cached, const engine::Component& self) {
  if (!cached) cached = self.GetComponent<T>();
  if (T* component = cached.get(); component && !component->enabled()) component->setEnabled(true);
}

}  // namespace

void ParticleCollision::OnParticleCollision(engine::GameObject& other) {
  EnablePaintingComponents();
  // The hit carries the tool that made it: the spray is a child of its tool. Hits of one spray
  // come by the hundred, so the last spray's tool is kept.
  if (lastSpray_.get() != &other) {
    lastSpray_ = &other;
    const SprayingTool* source = other.GetComponentInParent<SprayingTool>();
    lastTool_ = source ? source->SprayToolType() : ToolType::None;
  }
  // The part is the mesh's ancestor; a cached one that is no longer (the mesh moved) is
  // looked up again.
  if (!part_ || !transform().IsChildOf(part_->transform()))
    part_ = GetComponentInParent<TankPart>();
  if (TankPart* part = part_.get()) part->Collideing(lastTool_);
}

void ParticleCollision::EnablePaintingComponents() {
  Wake(paintable_, *this);
  Wake(texture_, *this);
  Wake(counter_, *this);
}

}  // namespace game
