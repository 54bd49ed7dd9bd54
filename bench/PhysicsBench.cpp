// Physics and particle costs against a workshop-sized scene of 500 colliders.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/ParticleWorld.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/SphereCollider.h"

namespace {

using engine::Vector3;

// Each benchmark owns a fresh engine, so no scene or physics state carries over from one to the
// next. References taken from it, such as the PhysicsWorld, are valid only while the returned
// pointer lives.
std::unique_ptr<engine::Engine> MakeEngine() {
  engine::EngineOptions o;
  o.dataDir = "/tmp/tankworks-bench";
  o.echoLog = false;
  auto e = std::make_unique<engine::Engine>(o);
  e->log().SetEcho(nullptr);
  return e;
}

// A floor and 499 parts scattered over a 40 x 40 m workshop, up to 3 m high: boxes, spheres and
// capsules of 0.2 to 1.5 m.
void BuildWorkshop(engine::Engine& e) {
  // The seed and the sequence of draws fix the scene. Adding, removing or moving a Range call
  // below shifts the parts that follow, and the hit counters then no longer compare with earlier
  // results. The Bullet peers build their scene through this same function.
  engine::Random r(42);
  auto* floor = e.CreateGameObject("Floor");
  // The floor is 1 m thick and centred at -0.5, which puts its top face at y = 0. The heights used
  // by the rays, spots and controllers below count from there.
  floor->transform().setPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->setSize({40, 1, 40});
  for (int i = 0; i < 499; ++i) {
    auto* o = e.CreateGameObject("Part" + std::to_string(i));
    o->transform().setPosition(
        {r.Range(-19.0f, 19.0f), r.Range(0.2f, 3.0f), r.Range(-19.0f, 19.0f)});
    o->transform().setRotation(engine::Quaternion::Euler(0, r.Range(0.0f, 360.0f), 0));
    float s = r.Range(0.2f, 1.5f);
    // With s = 1 this gives a 1 x 0.5 x 1 box, a sphere of radius 0.5, or a capsule of radius 0.25
    // and total height 1. Over 499 parts that makes 167 boxes, 166 spheres and 166 capsules; the
    // floor is one more box.
    switch (i % 3) {
      case 0:
        o->AddComponent<engine::BoxCollider>()->setSize({s, s * 0.5f, s});
        break;
      case 1:
        o->AddComponent<engine::SphereCollider>()->setRadius(s * 0.5f);
        break;
      default: {
        auto* c = o->AddComponent<engine::CapsuleCollider>();
        c->setRadius(s * 0.25f);
        c->setHeight(s);
      }
    }
  }
  // Let the scene run a little, as a loaded workshop has: the broadphase settles its trees.
  e.RunFor(1.0);
}

using Rays = std::vector<std::pair<Vector3, Vector3>>;  // origin, unit direction

// 1,000 view-length rays (10 m) from random points in random directions.
Rays RandomRays() {
  // The rays have a generator of their own, so changes to how the scene draws its numbers leave
  // them as they are.
  engine::Random r(7);
  Rays rays;
  for (int i = 0; i < 1000; ++i)
    rays.emplace_back(Vector3{r.Range(-18.0f, 18.0f), r.Range(0.5f, 2.5f), r.Range(-18.0f, 18.0f)},
                      r.onUnitSphere());
  return rays;
}
// Shared by the engine's benchmark and its Bullet peer, which must cast equally long rays for
// their times and hit counts to compare.
constexpr float kRandomRayLength = 10;

// 1,000 rays shaped like the view ray: from eye height, within 30 degrees of level, 4 m long.
Rays ViewRays() {
  engine::Random r(11);
  Rays rays;
  for (int i = 0; i < 1000; ++i) {
    // The eye is 1.6 m above the floor. A ray pitched 30 degrees down meets the floor after 1.6 /
    // sin 30 = 3.2 m, within its 4 m; one pitched less than about 23.6 degrees ends above it. The
    // set therefore mixes floor hits, part hits and misses.
    Vector3 eye{r.Range(-18.0f, 18.0f), 1.6f, r.Range(-18.0f, 18.0f)};
    rays.emplace_back(eye,
                      engine::Quaternion::Euler(r.Range(-30.0f, 30.0f), r.Range(0.0f, 360.0f), 0) *
                          Vector3::forward());
  }
  return rays;
}
constexpr float kViewRayLength = 4;

// Builds the scene outside the timed loop; one iteration casts the whole set of rays. The hits are
// summed over all iterations and divided by their number, so 30,000 hits in 50 iterations report
// 600 per frame. That figure should be close to the one from StockBulletRays, which gets the same
// rays and scene.
void CastRays(benchmark::State& state, const Rays& rays, float length) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  auto& physics = e->Get<engine::PhysicsWorld>();
  int hits = 0;
  for (auto _ : state) {
    for (auto& [o, d] : rays) hits += physics.Raycast(o, d, length).has_value();
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits/frame"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

void BM_Raycast1000Against500Colliders(benchmark::State& state) {
  CastRays(state, RandomRays(), kRandomRayLength);
}
BENCHMARK(BM_Raycast1000Against500Colliders)->Unit(benchmark::kMillisecond);

void BM_ViewRays1000Against500Colliders(benchmark::State& state) {
  CastRays(state, ViewRays(), kViewRayLength);
}
BENCHMARK(BM_ViewRays1000Against500Colliders)->Unit(benchmark::kMillisecond);

// The peer: the same 500 colliders in a stock Bullet collision world (its dynamic-tree
// broadphase), each ray a rayTest with ClosestRayResultCallback.
class StockBulletWorkshop {
 public:
  // Copies each collider's shape and world transform once. Later movement in the engine is not
  // followed, so the scene has to be at rest and complete before this runs.
  explicit StockBulletWorkshop(engine::Engine& e)
      : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &config_) {
    for (const auto& object : e.objects()) {
      auto* collider = object->GetComponent<engine::Collider>();
      if (!collider) continue;
      const engine::ColliderShape s = collider->shape();
      std::unique_ptr<btCollisionShape> shape;
      switch (s.kind) {
        case engine::ColliderShape::Kind::Box:
          // btBoxShape takes half extents, while the collider's size is the full edge length.
          shape = std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f);
          break;
        case engine::ColliderShape::Kind::Sphere:
          // For a sphere, size.x carries the radius.
          shape = std::make_unique<btSphereShape>(s.size.x);
          break;
        case engine::ColliderShape::Kind::Capsule:
          // For a capsule, size.x is the radius and size.y the total height, but Bullet wants only
          // the length between the two cap centres. Radius 0.25 and height 1 give 1 - 2 * 0.25 =
          // 0.5.
          shape = std::make_unique<btCapsuleShape>(s.size.x, s.size.y - 2 * s.size.x);
          break;
      }
      const engine::Transform& t = object->transform();
      const Vector3 p = t.position();
      const engine::Quaternion q = t.rotation();
      auto body = std::make_unique<btCollisionObject>();
      body->setCollisionShape(shape.get());
      body->setWorldTransform(
          btTransform(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z)));
      world_.addCollisionObject(body.get());
      // Bullet holds raw pointers to the shape and the object. Moving the unique_ptrs into the
      // vectors leaves both at the same address, so those pointers stay valid even when a vector
      // grows.
      shapes_.push_back(std::move(shape));
      objects_.push_back(std::move(body));
    }
    // This world is never stepped, so the bounds its queries rely on are brought up to date here,
    // once.
    world_.updateAabbs();
  }
  // The member vectors are destroyed before world_, and Bullet's world destructor still visits the
  // objects registered with it. Taking them out first keeps it from touching freed objects.
  ~StockBulletWorkshop() {
    for (auto& o : objects_) world_.removeCollisionObject(o.get());
  }
  std::size_t size() const { return objects_.size(); }

  // How many colliders Bullet's contact test reports for a sphere probe.
  int Overlaps(const Vector3& centre, float radius) {
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(
        btTransform(btQuaternion::getIdentity(), btVector3(centre.x, centre.y, centre.z)));
    // Bullet calls addSingleResult for each contact point it reports, so reported counts calls: a
    // collider that yields two points adds 2.
    struct Count : btCollisionWorld::ContactResultCallback {
      btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        ++reported;
        return 0;
      }
      int reported = 0;
    } count;
    world_.contactTest(&probe, count);
    return count.reported;
  }

  bool Cast(const Vector3& o, const Vector3& d, float length) {
    const btVector3 from(o.x, o.y, o.z);
    // rayTest takes two end points instead of a direction and a length. As d is a unit vector,
    // origin (0, 1.6, 0) with direction (0, 0, 1) and length 4 ends at (0, 1.6, 4).
    const btVector3 to = from + btVector3(d.x, d.y, d.z) * length;
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    world_.rayTest(from, to, result);
    return result.hasHit();
  }

 private:
  // The declaration order matters: world_ is built from pointers to the three members above it, so
  // they must be constructed before it and destroyed after it.
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btCollisionWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
};

void StockBulletRays(benchmark::State& state, const Rays& rays, float length) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  StockBulletWorkshop bullet(*e);
  // The floor plus 499 parts. With any other number the peer would be timed on a different scene,
  // so the result is marked as an error.
  if (bullet.size() != 500) state.SkipWithError("the peer's scene is not the 500 colliders");
  int hits = 0;
  for (auto _ : state) {
    for (auto& [o, d] : rays) hits += bullet.Cast(o, d, length);
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits/frame"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}

void BM_PeerBulletRayTest1000Against500Colliders(benchmark::State& state) {
  StockBulletRays(state, RandomRays(), kRandomRayLength);
}
BENCHMARK(BM_PeerBulletRayTest1000Against500Colliders)->Unit(benchmark::kMillisecond);

void BM_PeerBulletViewRays1000Against500Colliders(benchmark::State& state) {
  StockBulletRays(state, ViewRays(), kViewRayLength);
}
BENCHMARK(BM_PeerBulletViewRays1000Against500Colliders)->Unit(benchmark::kMillisecond);

// 1,000 sphere casts of 0.2 m radius shaped like the view ray (eye height, within 30 degrees of
// level, 4 m), as a reach or hover test would sweep.
void BM_SphereCasts1000Against500Colliders(benchmark::State& state) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  auto& physics = e->Get<engine::PhysicsWorld>();
  engine::Random r(13);
  std::vector<std::pair<Vector3, Vector3>> casts;
  for (int i = 0; i < 1000; ++i) {
    Vector3 eye{r.Range(-18.0f, 18.0f), 1.6f, r.Range(-18.0f, 18.0f)};
    casts.emplace_back(eye,
                       engine::Quaternion::Euler(r.Range(-30.0f, 30.0f), r.Range(0.0f, 360.0f), 0) *
                           Vector3::forward());
  }
  int hits = 0;
  for (auto _ : state) {
    // The swept sphere meets the floor sooner than a bare ray: its centre stops 0.2 m above it, so
    // a 30 degree downward cast from 1.6 m hits after 1.4 / sin 30 = 2.8 m.
    for (auto& [o, d] : casts) hits += physics.SphereCast(o, 0.2f, d, 4).has_value();
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits/frame"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SphereCasts1000Against500Colliders)->Unit(benchmark::kMillisecond);

// 1,000 sphere overlaps of a player's body (0.25 m) at random spots up to head height, as the
// bot choosing where to stand and the hidden-surface measure's head-room test ask them.
std::vector<Vector3> OverlapSpots() {
  // The lowest spot is 0.3 m and the probe radius 0.25 m, so a sphere stays at least 0.05 m clear
  // of the floor's top face. Overlaps therefore come from the parts; a lower minimum would add the
  // floor to the counts.
  engine::Random r(17);
  std::vector<Vector3> spots;
  for (int i = 0; i < 1000; ++i)
    spots.push_back({r.Range(-18.0f, 18.0f), r.Range(0.3f, 1.8f), r.Range(-18.0f, 18.0f)});
  return spots;
}
constexpr float kOverlapRadius = 0.25f;

void BM_SphereOverlaps1000Against500Colliders(benchmark::State& state) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  auto& physics = e->Get<engine::PhysicsWorld>();
  const std::vector<Vector3> spots = OverlapSpots();
  std::size_t found = 0;
  for (auto _ : state) {
    // Building and returning the result list is part of the measured cost, since the call has to
    // produce it to be counted.
    for (const Vector3& c : spots) found += physics.OverlapSphere(c, kOverlapRadius).size();
  }
  benchmark::DoNotOptimize(found);
  state.counters["found/frame"] =
      benchmark::Counter(static_cast<double>(found) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SphereOverlaps1000Against500Colliders)->Unit(benchmark::kMillisecond);

// The peer: Bullet's stock contact test of the same spheres on the same scene.
void BM_PeerBulletContactTest1000Against500Colliders(benchmark::State& state) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  StockBulletWorkshop bullet(*e);
  if (bullet.size() != 500) state.SkipWithError("the peer's scene is not the 500 colliders");
  const std::vector<Vector3> spots = OverlapSpots();
  long reported = 0;
  for (auto _ : state) {
    for (const Vector3& c : spots) reported += bullet.Overlaps(c, kOverlapRadius);
  }
  benchmark::DoNotOptimize(reported);
  state.counters["found/frame"] =
      benchmark::Counter(static_cast<double>(reported) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PeerBulletContactTest1000Against500Colliders)->Unit(benchmark::kMillisecond);

// 2,000 live particles raining and bouncing through the workshop; one 60 Hz frame per
// iteration (the engine's whole frame, so the physics step is included).
void BM_Particles2000Against500Colliders(benchmark::State& state) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  auto* emitter = e->CreateGameObject("Emitter");
  emitter->transform().setPosition({0, 4, 0});
  auto* ps = emitter->AddComponent<engine::ParticleSystem>();
  ps->main.simulationSpace = engine::ParticleSimulationSpace::World;
  // The cap sets the load: 1,000 particles a second living 5 s would level off at 5,000, so
  // emission fills the 2,000 places in about 2 s.
  ps->main.maxParticles = 2000;
  ps->main.startLifetime = 5;
  ps->main.startSpeed = engine::MinMaxFloat(2, 8);
  ps->main.gravityModifier = 0.3f;
  ps->shape.shapeType = engine::ParticleShapeType::Sphere;
  ps->shape.radius = 1;
  ps->emission.rateOverTime = 1000;
  // Hits take nothing off a particle's life; otherwise the live count would depend on how often
  // particles strike something.
  ps->collision.lifetimeLoss = 0;
  ps->collision.bounce = 0.5f;
  ps->collision.dampen = 0.1f;
  long hits = 0;
  ps->AddCollisionListener(
      [&](engine::ParticleSystem&, const engine::ParticleCollisionEvent&) { ++hits; });
  // Long enough to reach the cap, yet shorter than the 5 s lifetime, so the first particles are
  // still alive when the count is checked.
  e->RunFor(4.0);
  if (ps->particleCount() < 1900) state.SkipWithError("fewer than 2,000 live particles");
  // Drops the collisions of the warm-up, so that hits/frame covers only the timed steps.
  hits = 0;
  for (auto _ : state) e->Step(1.0 / 60.0);
  state.counters["particles"] = ps->particleCount();
  state.counters["hits/frame"] =
      benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Particles2000Against500Colliders)->Unit(benchmark::kMillisecond);

// One Move of a walking, gravity-bound controller among the 500 colliders.
void BM_CharacterControllerMove(benchmark::State& state) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  auto* player = e->CreateGameObject("Player");
  player->transform().setPosition({0, 1.1f, 0});
  auto* cc = player->AddComponent<engine::CharacterController>();
  // No engine step follows the creation of the player here, so the physics world is brought in
  // line with the new transforms by hand before the first Move.
  e->Get<engine::PhysicsWorld>().SyncTransforms();
  engine::Random r(3);
  Vector3 walk{3, 0, 0};
  int n = 0;
  for (auto _ : state) {
    // A new heading every 100 moves keeps the controller from sliding along one obstacle for the
    // whole run. Normalizing and multiplying by 3 holds the horizontal speed constant.
    if (++n % 100 == 0)
      walk = Vector3{r.Range(-1.0f, 1.0f), 0, r.Range(-1.0f, 1.0f)}.normalized() * 3;
    Vector3 p = player->transform().position();
    // The floor ends at 20 m, so past 17 m on either axis the walk turns back to the centre,
    // overriding a heading just drawn. At x = 18, z = 6 it becomes about (-2.85, 0, -0.95).
    if (std::abs(p.x) > 17 || std::abs(p.z) > 17) walk = Vector3{-p.x, 0, -p.z}.normalized() * 3;
    // With the first heading, each call asks for (3, -10, 0) * 0.02 = 0.06 m sideways and 0.2 m
    // down. The downward part is the same on every call and does not build up as in a free fall.
    cc->Move((walk + Vector3{0, -10, 0}) * 0.02f);
  }
  state.counters["grounded"] = cc->isGrounded();
}
BENCHMARK(BM_CharacterControllerMove)->Unit(benchmark::kMicrosecond);

// One Move of the controller standing still on the floor among the 500 colliders: gravity
// alone, no input, as the player stands most of the time.
void BM_CharacterControllerAtRest(benchmark::State& state) {
  auto e = MakeEngine();
  BuildWorkshop(*e);
  auto* player = e->CreateGameObject("Player");
  player->transform().setPosition({0.3f, 1.1f, 0.2f});
  auto* cc = player->AddComponent<engine::CharacterController>();
  // The argument switches the reuse of resting moves off (0) or on (1), so the two cases show what
  // it saves on an otherwise identical setup.
  cc->setReusesRestingMoves(state.range(0) != 0);
  e->Get<engine::PhysicsWorld>().SyncTransforms();
  const Vector3 gravity = Vector3{0, -10, 0} * 0.02f;
  // Settles the controller before timing: 20 moves of 0.2 m ask for up to 4 m of descent, more
  // than the starting height of 1.1 m.
  for (int i = 0; i < 20; ++i) cc->Move(gravity);
  for (auto _ : state) cc->Move(gravity);
  // Checked after the loop, so a controller that never landed, or lost the floor on the way, is
  // reported as an error and not as a resting time.
  if (!cc->isGrounded()) state.SkipWithError("the controller is not standing on the floor");
  state.counters["reused"] = static_cast<double>(cc->reusedMoves());
}
BENCHMARK(BM_CharacterControllerAtRest)->ArgName("reuse")->Arg(0)->Arg(1);

}  // namespace
