#include "platform/painting/PaintableTextureComponent.h"

#include <cstring>
#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "platform/painting/HiddenSurface.h"

namespace platform::painting {

static_assert(sizeof(engine::Color32) == 4 && std::is_trivially_copyable_v<engine::Color32>,
              "the overlay is filled from the mask's RGBA bytes as they are");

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
  surface_ = surface;
  overlay_ = engine::Texture2D::Create(texture_->width(), texture_->height(),
                                       gameObject().name() + " Overlay");
  uploaded_ = false;
  UploadIfChanged();
}

bool PaintableTextureComponent::ShowOverlay() {
  auto* renderer = GetComponent<engine::Renderer>();
  const engine::MaterialPtr material = renderer ? renderer->material(kOverlaySlot) : nullptr;
  if (!material) {
    engine().log().Warning("Paintable texture on " + gameObject().name() +
                           ": no overlay material in slot 1; the paint is not shown");
    return false;
  }
  if (overlay_ && material->mainTexture() != overlay_) material->setMainTexture(overlay_);
  return true;
}

void PaintableTextureComponent::UploadIfChanged() {
  if (!texture_ || !overlay_) return;
  if (uploaded_ && texture_->revision() == uploadedRevision_) return;
  // Same layout on both sides: RGBA8 rows from v = 0 (the bottom row) upwards.
  const auto source = texture_->rgba();
  auto target = overlay_->EditPixels();
  if (target.size() * sizeof(engine::Color32) == source.size()) {
    std::memcpy(target.data(), source.data(), source.size());
  }
  uploadedRevision_ = texture_->revision();
  uploaded_ = true;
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
  if (hidden_.empty()) return;
  // Full strength, hard edged, one texel at a time: exactly the hidden texels are done.
  Brush brush = texture_->stage() == PaintableTexture::Stage::RustRemoval
                    ? Brush::Sander(1.0f, 1.0f)
                    : Brush::Paint(texture_->rustStyle().bareMetal, 1.0f, 1.0f);
  brush.hardness = 1.0f;
  const int w = texture_->width(), h = texture_->height();
  const engine::Vector2 radius{0.75f / static_cast<float>(w), 0.75f / static_cast<float>(h)};
  for (int index : hidden_) {
    const engine::Vector2 centre{(static_cast<float>(index % w) + 0.5f) / static_cast<float>(w),
                                 (static_cast<float>(index / w) + 0.5f) / static_cast<float>(h)};
    UvFootprint footprint;
    footprint.centre = centre;
    footprint.radius = radius;
    footprint.chart = surface_->ChartAt(centre);
    texture_->Stamp(brush, footprint);
  }
}

void PaintableTextureComponent::LateUpdate() {
  SealHiddenSurface();
  UploadIfChanged();
}

}  // namespace platform::painting
