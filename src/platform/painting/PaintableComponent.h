#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/fx/ParticleSystem.h"
#include "platform/painting/Paintable.h"
#include "platform/painting/PaintableTextureComponent.h"
#include "platform/painting/SurfaceProjection.h"

namespace platform::painting {

class SprayBrush;

// The scene form of Paintable, on a part's mesh: takes the particle hits of sprays on the mesh's
// collider and stamps the brush each spray carries (SprayBrush on the particle system's object)
// onto the linked paintable textures. Hits are converted into the mesh's own frame, in which the
// surface shape is centred. A spray's step reports its hits one by one; at the first one on
// this object the paintable takes every hit of that step on the object and stamps them in one
// pass, and the later reports of the step find them done.
class PaintableComponent : public engine::Behaviour {
 public:
  // Sets the shape hits are mapped through. Until configured, hits are ignored.
  void Configure(const SurfaceProjection& surface);
  bool configured() const { return paintable_.has_value(); }

  // Links a configured texture component (normally on the same object).
  void AddTexture(PaintableTextureComponent& texture);

  // Hits stamped so far (accepted or not), for tools and tests.
  long hitCount() const { return hits_; }
  // Stamp passes so far: one per spray step that hit the part, however many droplets landed.
  long passCount() const { return passes_; }

  void OnParticleCollision(engine::GameObject& other) override;

 private:
  // Drops textures whose component is gone, so the paintable never stamps freed memory.
  void DropLostTextures();

  // The spray that hit last, with its system and brush: the same spray lands its droplets by
  // the hundred, so they are looked up once per spray (and again while its brush is missing).
  struct Spray {
    engine::Ref<engine::GameObject> object;
    engine::Ref<engine::ParticleSystem> system;
    engine::Ref<SprayBrush> brush;
  };
  const Spray& SprayOf(engine::GameObject& other);

  // The mesh's world-to-local frame, worked out again only when its transform moved: hits
  // arrive by the hundred between moves.
  struct Frame {
    std::uint64_t version = 0;
    engine::Matrix4x4 worldToLocal;
    engine::Quaternion inverseRotation;
    engine::Vector3 scale;
  };
  const Frame& CurrentFrame();

  // The spray step whose hits on this object were all stamped at its first one: the later
  // reports of the same step have nothing left to do.
  struct Batch {
    engine::Ref<engine::ParticleSystem> system;
    std::uint64_t delivery = 0;
  };

  std::optional<Paintable> paintable_;
  Batch batch_;
  std::vector<Paintable::Hit> batchHits_;
  long passes_ = 0;
  Spray spray_;
  std::optional<Frame> frame_;
  std::vector<std::pair<engine::Ref<PaintableTextureComponent>, PaintableTexture*>> linked_;
  long hits_ = 0;
  bool warnedNoBrush_ = false;
  bool warnedNoShape_ = false;
};

}  // namespace platform::painting
