#include "game/restoration/ParticleCollision.h"

#include "engine/core/GameObject.h"
#include "game/restoration/TankPart.h"
#include "platform/painting/CoverageCounterComponent.h"
#include "platform/painting/PaintableComponent.h"
#include "platform/painting/PaintableTextureComponent.h"

void ParticleCollision::OnParticleCollision(engine::GameObject& /*other*/) {
  EnablePaintingComponents();
  if (auto* part = GetComponentInParent<TankPart>()) part->Collideing();
}

void ParticleCollision::EnablePaintingComponents() {
  if (auto* paintable = GetComponent<platform::painting::PaintableComponent>())
    paintable->setEnabled(true);
  if (auto* texture = GetComponent<platform::painting::PaintableTextureComponent>())
    texture->setEnabled(true);
  if (auto* counter = GetComponent<platform::painting::CoverageCounterComponent>())
    counter->setEnabled(true);
}
