#include "platform/painting/PaintableTextureComponent.h"

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "platform/painting/HiddenSurface.h"

namespace platform::painting {

PaintableTextureComponent::PaintableTextureComponent() = default;

PaintableTextureComponent::~PaintableTextureComponent() = default;

void PaintableTextureComponent::Configure(const SurfaceProjection& surface,
                                          const PaintableTexture::Settings& settings) {
  if (texture_) {
    engine().log().Warning("Paintable texture on " + gameObject().name() +
                           " is configured already; the new settings are ignored");
    return;
  }
  texture_ = std::make_unique<PaintableTexture>(engine().log(), settings, &surface);
  texture_->image()->setName(gameObject().name() + " Overlay");
  surface_ = surface;
}

std::shared_ptr<engine::Texture2D> PaintableTextureComponent::overlay() const {
  return texture_ ? texture_->image() : nullptr;
}

bool PaintableTextureComponent::ShowOverlay() {
  auto* renderer = GetComponent<engine::Renderer>();
  const engine::MaterialPtr material = renderer ? renderer->material(kOverlaySlot) : nullptr;
  if (!material) {
    engine().log().Warning("Paintable texture on " + gameObject().name() +
                           ": no overlay material in slot 1; the paint is not shown");
    return false;
  }
  if (texture_ && material->mainTexture() != texture_->image())
    material->setMainTexture(texture_->image());
  return true;
}

void PaintableTextureComponent::ResetMask() {
  if (!texture_) return;
  texture_->Reset();
  sealedFor_.reset();
  SealHiddenSurface();
}

void PaintableTextureComponent::SealHiddenSurface() {
  if (!sealHiddenSurface || !texture_ || !surface_) return;
  if (!hiddenKnown_) {
    if (!sprayed_) return;
    hidden_ = HiddenSurface::Find(engine().Get<engine::PhysicsWorld>(), gameObject(), *surface_,
                                  texture_->width(), texture_->height());
    hiddenKnown_ = true;
  }
  if (sealedFor_ == texture_->stage()) return;
  sealedFor_ = texture_->stage();
  texture_->SealTexels(hidden_);
}

void PaintableTextureComponent::LateUpdate() {
  SealHiddenSurface();
}

}  // namespace platform::painting
