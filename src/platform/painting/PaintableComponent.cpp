/*
 * Gathers the hits a spray step made on this object, moves them into the mesh's frame and hands
 * them to the Paintable in one call. The spray's components and the transform's inverse are cached
 * between calls, and the last stamped step is remembered so its remaining reports return early.
 * Textures can be linked before or after Configure, since the links are kept here and registered
 * again with each new Paintable.
 */
#include "platform/painting/PaintableComponent.h"

#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "platform/painting/SprayBrush.h"

namespace platform::painting {

void PaintableComponent::Configure(const SurfaceProjection& surface) {
  // Replaces any earlier paintable. The new one knows no textures, so the existing links are
  // registered first and then the object's own components are offered.
  paintable_.emplace(engine().log(), surface);
  for (const auto& [component, texture] : linked_) paintable_->AddTexture(*texture);
  for (auto* texture : gameObject().GetComponents<PaintableTextureComponent>())
    AddTexture(*texture);
}

void PaintableComponent::AddTexture(PaintableTextureComponent& texture) {
  PaintableTexture* mask = texture.texture();
  if (!mask) {
    engine().log().Warning("Paintable " + gameObject().name() +
                           ": the paintable texture is not configured; not linked");
    return;
  }
  // Compared by mask, because Configure offers the object's own components again even if they were
  // linked earlier.
  for (const auto& [component, linked] : linked_)
    if (linked == mask) return;
  linked_.emplace_back(&texture, mask);
  if (paintable_) paintable_->AddTexture(*mask);
}

void PaintableComponent::DropLostTextures() {
  // The reference tests false once its component is gone; the mask pointer beside it then serves
  // only as an address to look up and unregister.
  std::erase_if(linked_, [this](const auto& link) {
    if (link.first) return false;
    if (paintable_) paintable_->RemoveTexture(*link.second);
    return true;
  });
}

const PaintableComponent::Spray& PaintableComponent::SprayOf(engine::GameObject& other) {
  // Another object replaces the whole entry, leaving the brush empty for the lookup below. For the
  // same object only what is still missing is looked up, so a system or brush added later is
  // found.
  if (spray_.object.get() != &other) {
    spray_ = {&other, other.GetComponent<engine::ParticleSystem>(), nullptr};
  } else if (!spray_.system) {
    spray_.system = other.GetComponent<engine::ParticleSystem>();
  }
  if (!spray_.brush) spray_.brush = other.GetComponent<SprayBrush>();
  return spray_;
}

const PaintableComponent::Frame& PaintableComponent::CurrentFrame() {
  const engine::Transform& t = transform();
  if (!frame_ || frame_->version != t.version()) {
    frame_ = Frame{t.version(), t.worldToLocalMatrix(), engine::Quaternion::Inverse(t.rotation()),
                   t.lossyScale()};
  }
  return *frame_;
}

void PaintableComponent::OnParticleCollision(engine::GameObject& other) {
  const Spray& cached = SprayOf(other);
  engine::ParticleSystem* system = cached.system.get();
  const engine::ParticleCollisionEvent* hit = system ? system->currentCollision() : nullptr;
  if (!hit) return;
  // If events 2 and 4 of a step hit this object, the report of event 2 stamps both and the report
  // of event 4 stops here.
  if (batch_.system.get() == system && batch_.delivery == system->collisionDeliveries()) return;
  const SprayBrush* spray = cached.brush.get();
  if (!spray || !spray->enabled()) {
    // Any spray can land on a part; one that carries no brush simply leaves no mark.
    if (!warnedNoBrush_) {
      engine().log().Info("Spray " + other.name() + " carries no brush; its hits on " +
                          gameObject().name() + " leave no mark");
      warnedNoBrush_ = true;
    }
    return;
  }
  if (!paintable_) {
    if (!warnedNoShape_) {
      engine().log().Warning("Paintable " + gameObject().name() +
                             " has no surface shape; spray hits ignored");
      warnedNoShape_ = true;
    }
    return;
  }
  // Recorded only after the brush and shape checks, so a report turned away above does not mark
  // the step as done.
  batch_ = {system, system->collisionDeliveries()};
  const Frame& frame = CurrentFrame();
  const engine::Vector3& scale = frame.scale;
  batchHits_.clear();
  const auto& events = system->collisionEvents();
  const engine::GameObject& self = gameObject();
  // This hit and the step's later hits on this object, in their order.
  for (std::size_t i = system->currentCollisionIndex(); i < events.size(); ++i) {
    const engine::ParticleCollisionEvent& e = events[i];
    const engine::Collider* collider = e.collider.get();
    if (!collider || &collider->gameObject() != &self) continue;
    // Normals take the inverse transpose of the scale: rotate back, then multiply by the scale.
    engine::Vector3 normal = frame.inverseRotation * e.normal;
    // With scale (2, 1, 1) a rotated normal (0.6, 0.8, 0) becomes (1.2, 0.8, 0): the result is not
    // brought back to unit length.
    normal = {normal.x * scale.x, normal.y * scale.y, normal.z * scale.z};
    batchHits_.push_back({frame.worldToLocal.MultiplyPoint(e.intersection), normal});
  }
  // Has to precede the next loop, which calls into each linked component, and HandleHits, which
  // writes to each registered mask.
  DropLostTextures();
  for (const auto& [component, texture] : linked_) component->Sprayed();
  // Counts what was gathered, including hits that HandleHits may still skip.
  hits_ += static_cast<long>(batchHits_.size());
  ++passes_;
  paintable_->HandleHits(batchHits_, spray->brush);
}

}  // namespace platform::painting
