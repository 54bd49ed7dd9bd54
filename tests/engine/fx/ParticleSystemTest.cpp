/*
 * Runs particle systems in an engine advanced by fixed steps and checks emission, movement,
 * collisions and who hears of a hit. A shared fixture builds walls and a narrow spray; tests then
 * change the settings they depend on before stepping. Hits are watched both by behaviours on the
 * objects and by functions registered on the system. Expected numbers follow from the 0.02 s fixed
 * step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EngineFixture.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/ParticleWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"

namespace enginetest {
namespace {

using engine::ParticleSystem;
using engine::Vector3;

// Records every particle hit it receives: the argument and the hit being reported.
class HitRecorder : public engine::Behaviour {
 public:
  void OnParticleCollision(engine::GameObject& other) override {
    senders.push_back(&other);
    auto* ps = other.GetComponent<ParticleSystem>();
    // The event can be reached only while a hit is being reported, and currentCollision() is null
    // again afterwards, so it is copied here. A call without an event adds to `senders` but not to
    // `hits`.
    if (ps && ps->currentCollision()) hits.push_back(*ps->currentCollision());
  }
  std::vector<engine::GameObject*> senders;
  std::vector<engine::ParticleCollisionEvent> hits;
};

class ParticleTest : public EngineTest {
 protected:
  engine::GameObject* Wall(const std::string& name, Vector3 position, Vector3 size,
                           bool trigger = false) {
    engine::GameObject* o = engine_.CreateGameObject(name);
    o->transform().setPosition(position);
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->setSize(size);
    box->setIsTrigger(trigger);
    return o;
  }
  // A narrow spray along +z from the origin.
  ParticleSystem* Spray(engine::GameObject* at = nullptr) {
    engine::GameObject* o = at ? at : engine_.CreateGameObject("Spray");
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->main.startSpeed = 10;
    ps->main.startLifetime = 2;
    ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
    ps->shape.angle = 5;
    ps->shape.radius = 0;
    ps->emission.rateOverTime = 100;
    return ps;
  }
  void Steps(int n) {
    // Going by half a fixed step at a time keeps each Step from running several fixed steps at
    // once. The 1e-6 of slack keeps rounding in the summed times from adding an extra step at the
    // end.
    double target = engine_.time().fixedTime + n * engine::Time::kFixedDeltaTime - 1e-6;
    while (engine_.time().fixedTime < target) engine_.Step(engine::Time::kFixedDeltaTime / 2);
  }
};

TEST_F(ParticleTest, HitsRaiseTheCallbackOnTheHitObjectWithTheSystemAsArgument) {
  engine::GameObject* part = Wall("Part", {0, 0, 5}, {4, 4, 1});
  auto* onPart = part->AddComponent<HitRecorder>();
  engine::GameObject* bystander = Wall("Bystander", {10, 0, 5}, {1, 1, 1});
  auto* onBystander = bystander->AddComponent<HitRecorder>();
  ParticleSystem* spray = Spray();
  auto* onSpray = spray->gameObject().AddComponent<HitRecorder>();
  engine::Vector3 seenPoint;
  int listened = 0;
  spray->AddCollisionListener([&](ParticleSystem& s, const engine::ParticleCollisionEvent& e) {
    EXPECT_EQ(&s, spray);
    seenPoint = e.intersection;
    ++listened;
  });

  // The wall's face is at 5 - 0.5 = 4.5 m, reached in 0.45 s of this 1 s run. There the 5 degree
  // cone is about 0.4 m wide to each side, while the bystander starts at x 9.5.
  Steps(50);
  ASSERT_FALSE(onPart->senders.empty());
  for (engine::GameObject* sender : onPart->senders) EXPECT_EQ(sender, &spray->gameObject());
  EXPECT_TRUE(onBystander->senders.empty());
  EXPECT_TRUE(onSpray->senders.empty());  // the system's own object hears nothing
  EXPECT_EQ(listened, static_cast<int>(onPart->senders.size()));
  EXPECT_NEAR(seenPoint.z, 4.5f, 1e-3f);

  // Each hit carries where it landed, for the painting code.
  ASSERT_EQ(onPart->hits.size(), onPart->senders.size());
  for (const auto& h : onPart->hits) {
    EXPECT_NEAR(h.intersection.z, 4.5f, 1e-3f);
    EXPECT_LT(std::fabs(h.intersection.x), 1.0f);
    // The normal points back at the emitter, but the velocity is the incoming one, still along +z.
    EXPECT_NEAR(h.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(h.collider.get(), part->GetComponent<engine::BoxCollider>());
    EXPECT_GT(h.velocity.z, 0);
  }
  EXPECT_EQ(spray->currentCollision(), nullptr);
}

TEST_F(ParticleTest, HitParticlesStopWhereTheyLandAndDoNotPassThrough) {
  Wall("Part", {0, 0, 5}, {4, 4, 0.05f});
  ParticleSystem* spray = Spray();
  spray->main.startSpeed = 200;  // 4 m per step, far more than the wall is thick
  Steps(30);
  // A single step can carry a particle from z 4 to z 8, so checking end positions alone would miss
  // the wall. Its near face is at 5 - 0.025 = 4.975.
  for (const engine::Particle& p : spray->particles()) EXPECT_LT(p.position.z, 4.975f);
  EXPECT_GT(spray->collisionEvents().size() + spray->particles().size(), 0u);
  int hits = 0;
  spray->AddCollisionListener(
      [&](ParticleSystem&, const engine::ParticleCollisionEvent&) { ++hits; });
  Steps(10);
  // Ten steps emit 0.2 s * 100 = 20 particles; asking for 15 allows for those still in flight.
  EXPECT_GE(hits, 15);
}

class Part : public engine::Behaviour {};

TEST_F(ParticleTest, ChildMeshHitIsTracedToItsOwner) {
  engine::GameObject* tankPart = engine_.CreateGameObject("TankPart");
  tankPart->AddComponent<Part>();
  engine::GameObject* mesh = Wall("Mesh", {0, 0, 3}, {2, 2, 0.2f});
  mesh->transform().SetParent(&tankPart->transform());
  auto* rec = mesh->AddComponent<HitRecorder>();
  auto* onOwner = tankPart->AddComponent<HitRecorder>();
  Spray();
  Steps(30);
  ASSERT_FALSE(rec->senders.empty());
  EXPECT_TRUE(onOwner->senders.empty());  // only the collider's own object
  // Callbacks do not climb the hierarchy, so the owner has to be looked up from the event's
  // collider.
  EXPECT_NE(rec->hits.front().collider->GetComponentInParent<Part>(), nullptr);
}

TEST_F(ParticleTest, TriggersDisabledCollidersAndInactiveObjectsAreNotHit) {
  engine::GameObject* zone = Wall("Zone", {0, 0, 2}, {4, 4, 1}, true);
  auto* onZone = zone->AddComponent<HitRecorder>();
  engine::GameObject* off = Wall("Off", {0, 0, 4}, {4, 4, 1});
  off->GetComponent<engine::BoxCollider>()->setEnabled(false);
  auto* onOff = off->AddComponent<HitRecorder>();
  engine::GameObject* gone = Wall("Gone", {0, 0, 6}, {4, 4, 1});
  gone->SetActive(false);
  engine::GameObject* back = Wall("Back", {0, 0, 8}, {4, 4, 1});
  auto* onBack = back->AddComponent<HitRecorder>();
  // The four walls stand in line, the last with its face at 7.5 m, 0.75 s away. A hit there within
  // 1.2 s shows that particles passed the three in front; the inactive one has no recorder, so
  // this is its only check.
  Spray();
  Steps(60);
  EXPECT_TRUE(onZone->senders.empty());
  EXPECT_TRUE(onOff->senders.empty());
  EXPECT_FALSE(onBack->senders.empty());
}

TEST_F(ParticleTest, DisabledReceiversHearNothing) {
  engine::GameObject* part = Wall("Part", {0, 0, 3}, {4, 4, 1});
  auto* rec = part->AddComponent<HitRecorder>();
  rec->setEnabled(false);
  Spray();
  Steps(30);
  EXPECT_TRUE(rec->senders.empty());
}

TEST_F(ParticleTest, EmitsAtItsRateWhilePlayingAndStopsOnStop) {
  ParticleSystem* ps = Spray();
  ps->collision.enabled = false;
  // With no collisions and a lifetime far beyond the run, nothing dies, so the live count is the
  // number emitted: 50 per second for 1 s.
  ps->main.startLifetime = 100;
  ps->emission.rateOverTime = 50;
  EXPECT_TRUE(ps->isPlaying());  // plays on awake
  Steps(50);
  EXPECT_NEAR(ps->particleCount(), 50, 1);
  EXPECT_TRUE(ps->isEmitting());

  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  int count = ps->particleCount();
  Steps(25);
  EXPECT_EQ(ps->particleCount(), count);  // the live ones fly on
  ps->Play();
  ps->Play();  // playing again changes nothing
  Steps(25);
  EXPECT_NEAR(ps->particleCount(), count + 25, 1);
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, PlayOnAwakeOffWaitsForPlay) {
  engine::GameObject* o = engine_.CreateGameObject("Quiet");
  ParticleSystem* ps = nullptr;
  {
    // Adding the component would otherwise awaken and start it before playOnAwake could be
    // cleared. The setting must be made before the scope closes.
    engine::Engine::DeferAwakeScope scope(engine_);
    ps = Spray(o);
    ps->main.playOnAwake = false;
  }
  Steps(20);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 0);
  ps->Play();
  Steps(10);
  EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(ParticleTest, NonLoopingCycleEndsAndTheSystemStopsWhenItsParticlesDie) {
  ParticleSystem* ps = Spray();
  ps->collision.enabled = false;
  ps->main.loop = false;
  ps->main.duration = 0.2f;
  ps->main.startLifetime = 0.5f;
  ps->emission.rateOverTime = 0;
  ps->emission.bursts = {{0, 30}, {0.1f, 20}};
  Steps(1);
  EXPECT_EQ(ps->particleCount(), 30);
  // At 0.22 s the 0.2 s cycle is over with both bursts out, 30 + 20. Emission has ended, yet the
  // system counts as playing while particles live. The later burst dies at 0.1 + 0.5 = 0.6 s,
  // before the last check at 0.82 s.
  Steps(10);
  EXPECT_EQ(ps->particleCount(), 50);
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying());
  Steps(30);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, LoopingBurstsRepeatEachCycle) {
  ParticleSystem* ps = Spray();
  ps->collision.enabled = false;
  ps->main.duration = 0.5f;
  ps->main.startLifetime = 100;
  ps->emission.rateOverTime = 0;
  // Fires at 0, 0.5, 1 and 1.5 s, hence 4 * 10 particles.
  ps->emission.bursts = {{0, 10}};
  Steps(90);  // 1.8 seconds: four cycles begun
  EXPECT_EQ(ps->particleCount(), 40);
}

TEST_F(ParticleTest, MaxParticlesCapsTheLiveCount) {
  ParticleSystem* ps = Spray();
  ps->collision.enabled = false;
  ps->main.startLifetime = 100;
  ps->main.maxParticles = 25;
  ps->emission.rateOverTime = 1000;
  Steps(20);
  EXPECT_EQ(ps->particleCount(), 25);
}

TEST_F(ParticleTest, ParticlesLeaveWithinTheConeAtTheirSpeedAndFallWithGravity) {
  ParticleSystem* ps = Spray();
  ps->collision.enabled = false;
  ps->shape.angle = 20;
  ps->main.gravityModifier = 1;
  ps->main.startSpeed = 4;
  ps->emission.rateOverTime = 0;
  ps->gameObject().transform().setRotation(engine::Quaternion::Euler(0, 90, 0));  // along +x
  // Emit acts without a step, so gravity has not yet touched these velocities. With forward turned
  // to +x, velocity.x / 4 is the cosine of the angle from the cone's axis.
  ps->Emit(200);
  for (const engine::Particle& p : ps->particles()) {
    EXPECT_NEAR(p.velocity.magnitude(), 4.0f, 1e-3f);
    float angle = std::acos(p.velocity.x / 4.0f) * engine::Mathf::Rad2Deg;
    EXPECT_LE(angle, 20.0f + 1e-2f);
  }
  float vy = ps->particles().front().velocity.y;
  Steps(50);
  EXPECT_NEAR(ps->particles().front().velocity.y, vy - 9.81f, 1e-3f);
}

TEST_F(ParticleTest, LocalParticlesMoveWithTheEmitterWorldOnesStay) {
  ParticleSystem* local = Spray();
  local->main.simulationSpace = engine::ParticleSimulationSpace::Local;
  local->main.startSpeed = 0;
  local->collision.enabled = false;
  local->emission.rateOverTime = 0;
  local->Emit(1);
  engine::GameObject* o2 = engine_.CreateGameObject("Other");
  ParticleSystem* world = Spray(o2);
  world->main.startSpeed = 0;
  world->collision.enabled = false;
  world->emission.rateOverTime = 0;
  world->Emit(1);
  // The emitters move only after emitting, and without speed or radius the particles sit at the
  // old origin. The local one is stored relative to its emitter and so shows up at x 3.
  local->gameObject().transform().setPosition({3, 0, 0});
  o2->transform().setPosition({3, 0, 0});
  Steps(2);
  EXPECT_NEAR(local->WorldPosition(local->particles()[0]).x, 3.0f, 1e-4f);
  EXPECT_NEAR(world->WorldPosition(world->particles()[0]).x, 0.0f, 1e-4f);
}

TEST_F(ParticleTest, SurvivingParticlesBounceOffWhatTheyHit) {
  Wall("Floor", {0, -0.5f, 0}, {20, 1, 20});
  engine::GameObject* o = engine_.CreateGameObject("Drop");
  o->transform().setPosition({0, 1, 0});
  o->transform().setRotation(engine::Quaternion::Euler(90, 0, 0));  // forward is down
  ParticleSystem* ps = Spray(o);
  ps->emission.rateOverTime = 0;
  // Without the cone the particle falls straight down, which makes the bounce exact: it covers 1 m
  // to the floor's top at y 0 in 10 steps, and bounce 0.5 turns -5 into +2.5. Losing no lifetime
  // lets it survive the hit.
  ps->shape.enabled = false;
  ps->main.startSpeed = 5;
  ps->collision.lifetimeLoss = 0;
  ps->collision.bounce = 0.5f;
  ps->Emit(1);
  Steps(12);  // hits the floor after 0.2 s
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_NEAR(ps->particles()[0].velocity.y, 2.5f, 1e-3f);
  EXPECT_GE(ps->particles()[0].position.y, 0.0f);
}

TEST_F(ParticleTest, InactiveSystemIsPausedAndRemovedListenersHearNothing) {
  auto* rec = Wall("Part", {0, 0, 3}, {4, 4, 1})->AddComponent<HitRecorder>();
  ParticleSystem* ps = Spray();
  int heard = 0;
  int id = ps->AddCollisionListener(
      [&](ParticleSystem&, const engine::ParticleCollisionEvent&) { ++heard; });
  // In 0.1 s the first particles get about 1 m, short of the face at 2.5 m, so nothing has hit
  // before the pause.
  Steps(5);
  ps->gameObject().SetActive(false);
  int count = ps->particleCount();
  Steps(20);
  EXPECT_EQ(ps->particleCount(), count);
  EXPECT_EQ(heard, 0);
  ps->RemoveCollisionListener(id);
  ps->gameObject().SetActive(true);
  Steps(30);
  EXPECT_EQ(heard, 0);
  EXPECT_FALSE(rec->senders.empty());  // it resumed and hits again
}

TEST_F(ParticleTest, ListenersChangedDuringAHitHearFromTheNextHitOn) {
  Wall("Part", {0, 0, 0.6f}, {4, 4, 1});
  ParticleSystem* ps = Spray();
  ps->emission.rateOverTime = 0;
  // One step covers 0.12 m, enough to pass the near face at 0.6 - 0.5 = 0.1 m even at the edge of
  // the cone.
  ps->main.startSpeed = 6;
  int first = 0, removed = 0, added = 0;
  int removedId = 0;
  // Only the first hit changes the list, in the middle of its own delivery. `removedId` is
  // captured by reference because its listener is registered after this one. The added listener
  // gets hits 2 to 5, hence 4.
  ps->AddCollisionListener([&](ParticleSystem& s, const engine::ParticleCollisionEvent&) {
    if (first++ == 0) {
      s.RemoveCollisionListener(removedId);
      s.AddCollisionListener(
          [&](ParticleSystem&, const engine::ParticleCollisionEvent&) { ++added; });
    }
  });
  removedId = ps->AddCollisionListener(
      [&](ParticleSystem&, const engine::ParticleCollisionEvent&) { ++removed; });
  ps->Emit(5);
  Steps(1);  // all five reach the wall 0.1 m away in the same step
  ASSERT_EQ(ps->collisionEvents().size(), 5u);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(removed, 1);  // the hit during which it was removed still reaches it
  EXPECT_EQ(added, 4);
}

TEST_F(ParticleTest, NonFiniteSettingsPauseTheSystemWithOneWarning) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ParticleSystem* ps = Spray();
  ps->collision.enabled = false;
  Steps(5);
  int count = ps->particleCount();
  ASSERT_GT(count, 0);
  // First the rate is bad for five steps, then the transform, with no good step in between. The
  // pause is unbroken, so one warning covers both causes.
  ps->emission.rateOverTime = nan;
  Steps(5);
  ps->emission.rateOverTime = 100;
  ps->gameObject().transform().setPosition({nan, 0, 0});
  Steps(5);
  EXPECT_EQ(ps->particleCount(), count);
  EXPECT_EQ(engine_.log().Count(
                "Particles: Spray has a NaN or infinite setting or transform; it is paused"),
            1);
  ps->gameObject().transform().setPosition({0, 0, 0});
  Steps(5);
  EXPECT_GT(ps->particleCount(), count);
  for (const auto& p : ps->particles()) EXPECT_TRUE(p.position.isFinite());
  ps->main.startSpeed = std::numeric_limits<float>::infinity();  // such particles are not made
  int before = ps->particleCount();
  ps->Emit(10);
  EXPECT_EQ(ps->particleCount(), before);
}

// Builds its own engine per call so that runs differ only in the seed. Ranges for speed and
// lifetime make the random draws show in the positions, which are copied out before the engine is
// destroyed.
std::vector<Vector3> RunSpray(std::uint64_t seed, const std::string& dir) {
  engine::EngineOptions o;
  o.dataDir = dir;
  o.echoLog = false;
  o.seed = seed;
  engine::Engine e(o);
  auto* ps = e.CreateGameObject("Spray")->AddComponent<ParticleSystem>();
  ps->main.startSpeed = engine::MinMaxFloat(2, 6);
  ps->main.startLifetime = engine::MinMaxFloat(1, 3);
  ps->main.gravityModifier = 0.5f;
  ps->emission.rateOverTime = 40;
  e.Run(60, 0.02);
  std::vector<Vector3> out;
  for (const auto& p : ps->particles()) out.push_back(p.position);
  return out;
}

TEST_F(ParticleTest, RunsReplayExactlyUnderTheSameSeed) {
  auto a = RunSpray(7, dir_);
  auto b = RunSpray(7, dir_);
  auto c = RunSpray(8, dir_);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(ParticleTest, OverLifetimeFadesColourAndScalesSize) {
  ParticleSystem* ps = Spray();
  ps->collision.enabled = false;
  ps->emission.rateOverTime = 0;
  ps->main.startLifetime = 1;
  ps->main.startSize = 2;
  ps->main.startColor = engine::Color(1, 0, 0, 1);
  ps->overLifetime.enabled = true;
  ps->overLifetime.endColor = engine::Color(0, 0, 1, 0);
  ps->overLifetime.endSizeMultiplier = 0.5f;
  ps->Emit(1);
  // Colour is now midway from (1, 0, 0, 1) to (0, 0, 1, 0). The size multiplier has gone from 1 to
  // 0.75, so the size is 2 * 0.75 = 1.5.
  Steps(25);  // half its life
  const engine::Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.color.r, 0.5f, 1e-3f);
  EXPECT_NEAR(p.color.b, 0.5f, 1e-3f);
  EXPECT_NEAR(p.color.a, 0.5f, 1e-3f);
  EXPECT_NEAR(p.size, 1.5f, 1e-3f);
}

}  // namespace
}  // namespace enginetest
