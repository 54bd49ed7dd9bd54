#include "platform/painting/PaintableTextureComponent.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "platform/painting/HiddenSurface.h"
#include "platform/painting/MaskBudget.h"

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
  texture_->SetBudget(&engine().Get<MaskBudget>());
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
  // Sealed again once the mask is next worked out, so a reset part holds no memory until then.
  texture_->Reset();
}

namespace {

// Moves below a millimetre (and turns of that order) leave what hides the surface as it was.
bool SamePose(const engine::Matrix4x4& a, const engine::Matrix4x4& b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-3f) return false;
  return true;
}

// The texel indices as runs of consecutive indices (first, count) in index order, in a vector of
// exactly their number. The measure lists texels block by block, four to a row of a block, while
// a hidden face spans whole rows of the mask: in index order the runs are far fewer and longer,
// and a part keeps them for good.
std::vector<std::pair<int, int>> IndexRuns(const std::vector<int>& indices, int count) {
  std::vector<std::uint64_t> marks((static_cast<std::size_t>(std::max(count, 0)) + 63) / 64);
  for (int index : indices)
    if (index >= 0 && index < count)
      marks[static_cast<std::size_t>(index) >> 6] |= 1ULL << (index & 63);
  auto marked = [&](int i) { return (marks[static_cast<std::size_t>(i) >> 6] >> (i & 63)) & 1; };
  std::size_t runs = 0;
  for (int i = 0; i < count; ++i)
    if (marked(i) && (i == 0 || !marked(i - 1))) ++runs;
  std::vector<std::pair<int, int>> out;
  out.reserve(runs);
  for (int i = 0; i < count; ++i) {
    if (!marked(i)) continue;
    if (!out.empty() && out.back().first + out.back().second == i) {
      ++out.back().second;
    } else {
      out.emplace_back(i, 1);
    }
  }
  return out;
}

}  // namespace

void PaintableTextureComponent::SealHiddenSurface() {
  if (!sealHiddenSurface || !texture_ || !surface_) return;
  const engine::Transform& t = transform();
  if (hiddenKnown_ && t.version() != measuredVersion_) {
    measuredVersion_ = t.version();
    if (!SamePose(t.localToWorldMatrix(), measuredPose_)) {
      hiddenKnown_ = false;
      sprayed_ = false;
    }
  }
  if (!hiddenKnown_) {
    if (!sprayed_) return;
    const std::vector<int> found =
        HiddenSurface::Find(engine().Get<engine::PhysicsWorld>(), gameObject(), *surface_,
                            texture_->width(), texture_->height(), sprayReach);
    hidden_ = IndexRuns(found, texture_->texelCount());
    hiddenCount_ = static_cast<int>(found.size());
    hiddenKnown_ = true;
    measuredPose_ = t.localToWorldMatrix();
    measuredVersion_ = t.version();
    // Sealed on the mask as it is, even when an earlier measure sealed this build.
    sealedBuild_ = 0;
  }
  if (!texture_->built() || sealedBuild_ == texture_->buildCount()) return;
  sealedBuild_ = texture_->buildCount();
  texture_->SealTexels(hidden_);
}

void PaintableTextureComponent::ShowWorkLeft(bool shown) {
  auto* renderer = GetComponent<engine::Renderer>();
  const engine::MaterialPtr material = renderer ? renderer->material(kOverlaySlot) : nullptr;
  if (!shown) {
    if (workLeft_ && material && material->mainTexture() == workLeft_) ShowOverlay();
    workLeft_.reset();
    return;
  }
  if (!texture_ || !material) return;
  // What no spray can reach is done work, not work left.
  SealHiddenSurfaceNow();
  if (!workLeft_) {
    workLeft_ = engine::Texture2D::Create(texture_->width(), texture_->height(),
                                          gameObject().name() + " Work Left");
  }
  DrawWorkLeft();
  material->setMainTexture(workLeft_);
}

bool PaintableTextureComponent::SealHiddenSurfaceNow() {
  if (!sealHiddenSurface || !texture_) return false;
  if (hiddenKnown_ && texture_->built() && sealedBuild_ == texture_->buildCount()) return false;
  texture_->rgba();
  sprayed_ = true;
  SealHiddenSurface();
  return true;
}

void PaintableTextureComponent::DrawWorkLeft() {
  workLeftRevision_ = texture_->revision();
  const std::span<const std::uint8_t> mask = texture_->rgba();
  std::span<engine::Color32> out = workLeft_->EditPixels();
  const bool rustStage = texture_->stage() == PaintableTexture::Stage::RustRemoval;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::uint8_t* px = mask.data() + i * 4;
    const bool open = rustStage == (px[3] >= PaintableTexture::kCoverageCutoff);
    out[i] = open ? kWorkLeftTint : engine::Color32{px[0], px[1], px[2], px[3]};
  }
}

void PaintableTextureComponent::LateUpdate() {
  SealHiddenSurface();
  if (workLeft_ && texture_ && texture_->revision() != workLeftRevision_) DrawWorkLeft();
}

}  // namespace platform::painting
