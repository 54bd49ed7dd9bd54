#include "game/restoration/SurfacePainting.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "game/restoration/ParticleCollision.h"
#include "game/restoration/TankPart.h"
#include "platform/painting/CoverageCounterComponent.h"
#include "platform/painting/PaintableComponent.h"
#include "platform/painting/PaintableTextureComponent.h"
#include "platform/painting/SprayBrush.h"

namespace game {

namespace {

using platform::painting::SurfaceProjection;

// Flat shapes get a thin box so every chart of the mask has a size.
constexpr float kThinnest = 0.01f;

// The spray brushes: a footprint of about a hand's width, and a strength that takes two to
// three passes of the spray's centre to grind off a patch or cover it, so a sweep over the part
// is needed and a short burst only marks it.
constexpr float kBrushRadius = 0.12f;
constexpr float kSanderStrength = 0.3f;
constexpr float kPaintStrength = 0.3f;

// The workshop's player sprays from a standing eye 1.8 m up (the body's centre at 1.1 m, the
// camera 0.7 m above it), the nozzle riding about 0.75 m ahead of and 0.25 m below the eye as the
// tool is carried; the droplets (5 to 6 m/s for 0.5 to 0.7 s) surely carry 2.5 m.
platform::painting::SprayReach PlayerReach() {
  platform::painting::SprayReach reach;
  reach.eyeHeight = 1.8f;
  reach.nozzleAhead = 0.75f;
  reach.nozzleBelow = 0.25f;
  reach.heightSlack = 0.1f;
  reach.distance = 2.5f;
  reach.stampRadius = kBrushRadius;
  return reach;
}

float Positive(float v) {
  return std::isfinite(v) ? std::max(v, kThinnest) : kThinnest;
}

}  // namespace

SurfaceProjection SurfaceShapeOf(engine::PrimitiveType shape, engine::Vector3 size) {
  const engine::Vector3 s{Positive(size.x), Positive(size.y), Positive(size.z)};
  switch (shape) {
    case engine::PrimitiveType::Cylinder:
    case engine::PrimitiveType::Capsule:
      return SurfaceProjection::Cylinder(std::max(s.x, s.z) * 0.5f, s.y);
    case engine::PrimitiveType::Sphere:
      return SurfaceProjection::Sphere(std::max({s.x, s.y, s.z}) * 0.5f);
    default:
      return SurfaceProjection::Box(s);
  }
}

void AttachSurfacePainting(engine::GameObject& mesh, engine::PrimitiveType shape,
                           engine::Vector3 size, std::uint32_t rustSeed, float rustAmount) {
  engine::Engine& engine = mesh.engine();
  if (!std::isfinite(size.x) || !std::isfinite(size.y) || !std::isfinite(size.z) || size.x < 0 ||
      size.y < 0 || size.z < 0) {
    engine.log().Warning("AttachSurfacePainting: " + mesh.name() +
                         " has a size that is not finite and non-negative; not paintable");
    return;
  }
  if (mesh.GetComponent<platform::painting::PaintableTextureComponent>()) {
    engine.log().Warning("AttachSurfacePainting: " + mesh.name() + " is paintable already");
    return;
  }
  const SurfaceProjection surface = SurfaceShapeOf(shape, size);

  auto* renderer = mesh.GetComponent<engine::Renderer>();
  if (!renderer) {
    engine.log().Warning("AttachSurfacePainting: " + mesh.name() +
                         " has no renderer; the paint will not be seen");
  } else if (!renderer->material(platform::painting::PaintableTextureComponent::kOverlaySlot)) {
    auto overlay = engine::Material::Create(mesh.name() + " Overlay");
    overlay->setBlendMode(engine::Material::BlendMode::Transparent);
    std::vector<engine::MaterialPtr> slots = renderer->materials();
    slots.resize(platform::painting::PaintableTextureComponent::kOverlaySlot + 1);
    slots[platform::painting::PaintableTextureComponent::kOverlaySlot] = overlay;
    renderer->setMaterials(std::move(slots));
  }

  mesh.AddComponent<ParticleCollision>();
  auto* texture = mesh.AddComponent<platform::painting::PaintableTextureComponent>();
  texture->sealHiddenSurface = true;
  texture->sprayReach = PlayerReach();
  platform::painting::PaintableTexture::Settings settings;
  settings.seed = rustSeed;
  settings.rust.amount = rustAmount;
  texture->Configure(surface, settings);
  if (renderer) texture->ShowOverlay();
  auto* paintable = mesh.AddComponent<platform::painting::PaintableComponent>();
  paintable->Configure(surface);
  paintable->AddTexture(*texture);
  mesh.AddComponent<platform::painting::CoverageCounterComponent>()->Link(texture);

  const engine::Transform* parent = mesh.transform().parent();
  if (auto* part = parent ? parent->gameObject().GetComponent<TankPart>() : nullptr;
      part && !part->transparentImage) {
    part->transparentImage =
        engine::Texture2D::Create(1, 1, mesh.name() + " Transparent", engine::Color32{0, 0, 0, 0});
  }
}

void AttachSprayBrush(engine::GameObject& sprayObject, bool sander, engine::Color paintColour) {
  auto* spray = sprayObject.GetComponent<platform::painting::SprayBrush>();
  if (!spray) spray = sprayObject.AddComponent<platform::painting::SprayBrush>();
  spray->brush = sander ? platform::painting::Brush::Sander(kBrushRadius, kSanderStrength)
                        : platform::painting::Brush::Paint(engine::ToColor32(paintColour),
                                                           kBrushRadius, kPaintStrength);
}

}  // namespace game
