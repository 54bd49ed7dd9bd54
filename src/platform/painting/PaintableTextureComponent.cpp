#include "platform/painting/PaintableTextureComponent.h"

#include <cstring>
#include <type_traits>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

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

void PaintableTextureComponent::LateUpdate() {
  UploadIfChanged();
}

}  // namespace platform::painting
