/*
 * Sprays particles at two boxes in a running engine and checks that handling a step's hits
 * together gives the same masks as handling them singly. The spray's own brush works the parts
 * through their components, while a collision listener on the same spray replays each hit on
 * reference masks and counts hits and steps. After the last frame the components' hit and pass
 * counts are held against the listener's, and the masks are compared byte for byte. Both sides
 * need the same surface, settings, brush and hit order for that to hold.
 */
#include "platform/painting/PaintableComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "platform/painting/PaintableTextureComponent.h"
#include "platform/painting/SprayBrush.h"

namespace platform::painting {
namespace {

using engine::Vector3;

// Two parts side by side under one spray: every step's hits on each part are stamped in one
// pass, and each mask ends up as stamping the same hits one by one would leave it.
class PaintableComponentTest : public enginetest::EngineTest {
 protected:
  // Plain pointers to what AddPart created through the engine; a Part owns none of it.
  struct Part {
    engine::GameObject* object = nullptr;
    PaintableComponent* paintable = nullptr;
    PaintableTexture* mask = nullptr;
  };

  Part AddPart(const std::string& name, Vector3 at) {
    // Holds Awake back until the part is complete, so the collider's size, the surface and the
    // mask settings are in place when it runs.
    engine::Engine::DeferAwakeScope scope(engine_);
    Part part;
    part.object = engine_.CreateGameObject(name);
    part.object->transform().setPosition(at);
    part.object->AddComponent<engine::BoxCollider>()->setSize(kSize);
    auto* texture = part.object->AddComponent<PaintableTextureComponent>();
    texture->Configure(surface, Settings());
    part.paintable = part.object->AddComponent<PaintableComponent>();
    part.paintable->Configure(surface);
    part.mask = texture->texture();
    return part;
  }

  // Shared by the parts and the reference masks, since a difference in size or rust would make the
  // final comparison meaningless.
  static PaintableTexture::Settings Settings() {
    PaintableTexture::Settings s;
    s.width = s.height = 64;
    s.rust.amount = 0.7f;
    return s;
  }

  static constexpr Vector3 kSize{1.0f, 1.0f, 1.0f};
  SurfaceProjection surface = SurfaceProjection::Box(kSize);
};

TEST_F(PaintableComponentTest, EachStepsHitsOnAPartAreStampedInOnePass) {
  // The boxes are 1 wide, so they end at x = -0.02 and x = 0.02. That leaves a gap of 0.04 in
  // front of the nozzle, and one spray reaches both.
  Part left = AddPart("Left", {-0.52f, 0.5f, 0});
  Part right = AddPart("Right", {0.52f, 0.5f, 0});
  auto* nozzle = engine_.CreateGameObject("Sanding Dust");
  nozzle->transform().setPosition({0, 0.5f, 3});
  nozzle->transform().setEulerAngles({0, 180, 0});
  auto* spray = nozzle->AddComponent<engine::ParticleSystem>();
  spray->main.playOnAwake = false;
  // The front faces are 2.5 from the nozzle, which takes at most 0.5 s at speeds of 5 to 6, so
  // droplets arrive well within their lifetime.
  spray->main.startLifetime = 1.0f;
  spray->main.startSpeed = {5.0f, 6.0f};
  spray->main.simulationSpace = engine::ParticleSimulationSpace::World;
  spray->main.maxParticles = 1000;
  spray->shape.angle = 14;
  spray->shape.radius = 0.05f;
  const Brush brush = Brush::Sander(0.08f, 0.3f);
  nozzle->AddComponent<SprayBrush>()->brush = brush;

  // The reference: the same hits, in their order, one at a time on masks of their own.
  PaintableTexture leftRef(engine_.log(), Settings(), &surface);
  PaintableTexture rightRef(engine_.log(), Settings(), &surface);
  Paintable leftOne(engine_.log(), surface), rightOne(engine_.log(), surface);
  leftOne.AddTexture(leftRef);
  rightOne.AddTexture(rightRef);
  long leftHits = 0, rightHits = 0, leftSteps = 0, rightSteps = 0;
  std::uint64_t lastDelivery = 0;
  bool leftThisStep = false, rightThisStep = false;
  spray->AddCollisionListener(
      [&](engine::ParticleSystem& ps, const engine::ParticleCollisionEvent& e) {
        // A changed delivery number means a new step's hits have begun, so neither part has been
        // hit in it yet.
        if (ps.collisionDeliveries() != lastDelivery) {
          lastDelivery = ps.collisionDeliveries();
          leftThisStep = rightThisStep = false;
        }
        const engine::GameObject* hit = &e.collider->gameObject();
        const bool onLeft = hit == left.object;
        if (!onLeft && hit != right.object) return;
        // Into the part's own space. Subtracting the position is enough because the parts are
        // neither turned nor scaled.
        const Vector3 at = e.intersection - hit->transform().position();
        (onLeft ? leftOne : rightOne).HandleHit(at, e.normal, brush);
        ++(onLeft ? leftHits : rightHits);
        bool& seen = onLeft ? leftThisStep : rightThisStep;
        // Only a part's first hit in a delivery counts as a step: seven hits on the left box add 7
        // to leftHits and 1 to leftSteps.
        if (!seen) ++(onLeft ? leftSteps : rightSteps);
        seen = true;
      });

  for (int frame = 0; frame < 40; ++frame) {
    spray->Emit(120);
    engine_.Step(0.02);
  }
  ASSERT_GT(leftHits, 300);
  ASSERT_GT(rightHits, 300);
  EXPECT_EQ(left.paintable->hitCount(), leftHits);
  EXPECT_EQ(right.paintable->hitCount(), rightHits);
  // One pass per step that hit the part, not one per droplet.
  EXPECT_EQ(left.paintable->passCount(), leftSteps);
  EXPECT_EQ(right.paintable->passCount(), rightSteps);
  // Asks for more than ten hits per pass on average, so that batching is really exercised.
  EXPECT_LT(left.paintable->passCount() * 10, leftHits);
  for (auto [mask, ref] : {std::pair{left.mask, &leftRef}, std::pair{right.mask, &rightRef}}) {
    // About 0.7 of the texels start rusty, so a count below that share shows that sanding took
    // place.
    EXPECT_LT(mask->remaining(), mask->texelCount() * 7 / 10);
    EXPECT_EQ(mask->remaining(), ref->remaining());
    EXPECT_TRUE(std::equal(mask->rgba().begin(), mask->rgba().end(), ref->rgba().begin()));
  }
}

}  // namespace
}  // namespace platform::painting
