// Ray and sphere casts find their closest hit without visiting the whole broadphase; these tests
// hold them to what testing every collider would find.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/physics/PhysicsFixture.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace enginetest {
namespace {

namespace pd = engine::physics_detail;
using engine::QueryTriggers;
using engine::Vector3;

struct Nearest {
  const engine::Collider* collider = nullptr;
  float distance = std::numeric_limits<float>::infinity();
};

class ClosestHitTest : public PhysicsTest {
 protected:
  // A cluttered room, 20 x 6 x 20 m: boxes, spheres and capsules of 0.1 to 2 m at random poses,
  // some of them triggers, on the ignore-raycast layer, disabled, or under a turned and scaled
  // parent, and a few kinematic bodies that keep moving (so both of Bullet's trees hold leaves).
  void BuildField(std::uint64_t seed, int count) {
    engine::Random r(seed);
    Floor();
    for (int i = 0; i < count; ++i) {
      engine::Transform* parent = nullptr;
      if (i % 7 == 3) {
        engine::GameObject* group = engine_.CreateGameObject("Group" + std::to_string(i));
        group->transform().setPosition(RandomPoint(r));
        group->transform().setRotation(RandomTurn(r));
        group->transform().setLocalScale({r.Range(0.5f, 2.0f), r.Range(0.5f, 2.0f), 1});
        parent = &group->transform();
      }
      engine::GameObject* o = engine_.CreateGameObject("Part" + std::to_string(i), parent);
      if (parent)
        o->transform().setLocalPosition({r.Range(-1.0f, 1.0f), 0, r.Range(-1.0f, 1.0f)});
      else
        o->transform().setPosition(RandomPoint(r));
      o->transform().setRotation(RandomTurn(r));
      float s = r.Range(0.1f, 2.0f);
      engine::Collider* c = nullptr;
      switch (i % 3) {
        case 0: {
          auto* box = o->AddComponent<engine::BoxCollider>();
          box->setSize({s, r.Range(0.05f, 2.0f), r.Range(0.1f, 2.0f)});
          c = box;
          break;
        }
        case 1: {
          auto* ball = o->AddComponent<engine::SphereCollider>();
          ball->setRadius(s * 0.5f);
          c = ball;
          break;
        }
        default: {
          auto* pill = o->AddComponent<engine::CapsuleCollider>();
          pill->setRadius(s * 0.25f);
          pill->setHeight(s * r.Range(0.5f, 2.5f));
          c = pill;
        }
      }
      if (i % 11 == 5) c->setIsTrigger(true);
      if (i % 13 == 7) o->setLayer(engine::kIgnoreRaycastLayer);
      if (i % 17 == 9) c->setEnabled(false);
      if (i % 19 == 2 && !parent) {
        o->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
        movers_.push_back(o);
      }
    }
  }

  // Kinematic bodies drift a little each frame; a few static parts are put somewhere else.
  void Disturb(engine::Random& r) {
    for (engine::GameObject* m : movers_)
      m->transform().setPosition(m->transform().position() + Vector3{0.05f, 0, -0.03f});
    for (const auto& o : engine_.objects())
      if (o->name().starts_with("Part") && r.Range(0.0f, 1.0f) < 0.2f &&
          !o->GetComponent<engine::Rigidbody>() && !o->transform().parent())
        o->transform().setPosition(RandomPoint(r));
  }

  static Vector3 RandomPoint(engine::Random& r) {
    return {r.Range(-10.0f, 10.0f), r.Range(0.0f, 6.0f), r.Range(-10.0f, 10.0f)};
  }
  static engine::Quaternion RandomTurn(engine::Random& r) {
    return engine::Quaternion::Euler(r.Range(0.0f, 360.0f), r.Range(0.0f, 360.0f),
                                     r.Range(0.0f, 360.0f));
  }

  bool Visible(const pd::ColliderSlot& slot, bool triggers, int layerMask) {
    return slot.inWorld && (triggers || slot.group != pd::kTrigger) &&
           pd::LayerAllowed(slot, layerMask);
  }

  // Distance from a point (in the shape's own frame) to a sphere's or a capsule's surface,
  // negative inside.
  static double RoundDistance(const btCollisionShape& shape, double x, double y, double z) {
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE)
      return std::sqrt(x * x + y * y + z * z) -
             static_cast<const btSphereShape&>(shape).getRadius();
    const auto& capsule = static_cast<const btCapsuleShape&>(shape);
    const double half = capsule.getHalfHeight();
    const double dy = y - std::clamp(y, -half, half);
    return std::sqrt(x * x + dy * dy + z * z) - capsule.getRadius();
  }

  // Where the segment first meets a sphere or capsule, by marching along it (in double
  // precision) by the distance to the surface, which never oversteps a convex shape, until
  // within 1e-9 of it: a method of its own, not the equations the world solves.
  static bool MarchedEntry(const btCollisionShape& shape, const btTransform& pose,
                           const btVector3& from, const btVector3& to, btScalar& fraction) {
    const btVector3 a = pose.invXform(from);
    const btVector3 b = pose.invXform(to);
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), dz = b.z() - a.z();
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    double t = 0;
    for (int i = 0; i < 1000000 && t <= length; ++i) {
      const double k = t / length;
      const double gap = RoundDistance(shape, a.x() + dx * k, a.y() + dy * k, a.z() + dz * k);
      if (gap < 1e-9) {
        fraction = static_cast<btScalar>(k);
        return true;
      }
      t += gap;
    }
    return false;
  }

  // Every collider in the world, one at a time: boxes with Bullet's ray/box routine in box
  // space, spheres and capsules by marching to their surface, anything else with Bullet's
  // ray/convex test.
  Nearest EveryColliderRay(const Vector3& origin, const Vector3& dir, float length, bool triggers,
                           int layerMask) {
    // The segment exactly as the world builds it from the arguments of Raycast.
    const btVector3 from = pd::ToBt(origin);
    const btVector3 to = from + pd::ToBt(dir.normalized()) * length;
    Nearest best;
    for (const auto& slot : physics().impl().colliders) {
      if (!Visible(*slot, triggers, layerMask) || pd::ShapeContains(*slot, from)) continue;
      btCollisionObject& object = *slot->proxy;
      const btTransform& pose = object.getWorldTransform();
      btScalar fraction = 1;
      bool hit = false;
      if (slot->shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        btVector3 half = static_cast<const btBoxShape&>(*slot->shape).getHalfExtentsWithMargin();
        btVector3 normal;
        hit = btRayAabb(pose.invXform(from), pose.invXform(to), -half, half, fraction, normal);
      } else if (slot->shape->getShapeType() == SPHERE_SHAPE_PROXYTYPE ||
                 slot->shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
        hit = MarchedEntry(*slot->shape, pose, from, to, fraction);
      } else {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                        btTransform(btQuaternion::getIdentity(), to), &object,
                                        slot->shape.get(), pose, cb);
        hit = cb.hasHit();
        fraction = cb.m_closestHitFraction;
      }
      if (hit && fraction * length < best.distance)
        best = {slot->collider, static_cast<float>(fraction * length)};
    }
    return best;
  }

  // Bullet's own sweep over its whole broadphase with every hit kept; colliders the sphere
  // overlaps where it starts are left out, as the world's sphere cast does.
  Nearest EveryColliderSphereCast(const Vector3& origin, float radius, const Vector3& dir,
                                  float length, bool triggers, int layerMask) {
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), pd::ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), pd::ToBt(origin + dir.normalized() * length));
    const int mask = pd::kStatic | pd::kAttached | pd::kController | (triggers ? pd::kTrigger : 0);

    struct Overlaps : btCollisionWorld::ContactResultCallback {
      btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                               const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() < -1e-4f) {
          found.push_back(a->getCollisionObject());
          found.push_back(b->getCollisionObject());
        }
        return 0;
      }
      std::vector<const btCollisionObject*> found;
    } overlaps;
    overlaps.m_collisionFilterGroup = pd::kQuery;
    overlaps.m_collisionFilterMask = mask;
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(from);
    physics().impl().world.contactTest(&probe, overlaps);

    struct AllHits : btCollisionWorld::ConvexResultCallback {
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool) override {
        hits.emplace_back(r.m_hitCollisionObject, r.m_hitFraction);
        return m_closestHitFraction;
      }
      std::vector<std::pair<const btCollisionObject*, btScalar>> hits;
    } all;
    all.m_collisionFilterGroup = pd::kQuery;
    all.m_collisionFilterMask = mask;
    physics().impl().world.convexSweepTest(&sphere, from, to, all, 0);

    Nearest best;
    for (auto [object, fraction] : all.hits) {
      const pd::ColliderSlot* slot = pd::SlotOf(object);
      if (!slot || !Visible(*slot, triggers, layerMask) ||
          std::find(overlaps.found.begin(), overlaps.found.end(), object) != overlaps.found.end())
        continue;
      if (fraction * length < best.distance)
        best = {slot->collider, static_cast<float>(fraction * length)};
    }
    return best;
  }

  // The colliders Bullet's own contact test reports for a sphere probe over the whole broadphase,
  // in creation order: what OverlapSphere answered before it decided the plain pairs itself.
  std::vector<const engine::Collider*> BulletSphereContacts(const Vector3& centre, float radius,
                                                            bool triggers, int layerMask) {
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), pd::ToBt(centre)));
    struct Reported : btCollisionWorld::ContactResultCallback {
      btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* a, int, int,
                               const btCollisionObjectWrapper* b, int, int) override {
        found.push_back(a->getCollisionObject() == probe ? b->getCollisionObject()
                                                         : a->getCollisionObject());
        return 0;
      }
      const btCollisionObject* probe = nullptr;
      std::vector<const btCollisionObject*> found;
    } reported;
    reported.probe = &probe;
    reported.m_collisionFilterGroup = pd::kQuery;
    reported.m_collisionFilterMask =
        pd::kStatic | pd::kAttached | pd::kController | (triggers ? pd::kTrigger : 0);
    physics().impl().world.contactTest(&probe, reported);
    std::vector<const engine::Collider*> out;
    for (const auto& slot : physics().impl().colliders) {
      if (Visible(*slot, triggers, layerMask) &&
          std::find(reported.found.begin(), reported.found.end(), slot->proxy.get()) !=
              reported.found.end())
        out.push_back(slot->collider);
    }
    return out;
  }

  static void ExpectSame(const std::optional<engine::RaycastHit>& hit, const Nearest& expected,
                         const std::string& what) {
    ASSERT_EQ(hit.has_value(), expected.collider != nullptr) << what;
    if (!hit) return;
    EXPECT_NEAR(hit->distance, expected.distance, 1e-4f) << what;
    // Another collider is only acceptable as a tie.
    if (hit->collider != expected.collider) {
      EXPECT_NEAR(hit->distance, expected.distance, 1e-5f)
          << what << ": " << hit->collider->gameObject().name() << " instead of "
          << expected.collider->gameObject().name();
    }
  }

  std::vector<engine::GameObject*> movers_;
};

TEST_F(ClosestHitTest, RaysAndSphereCastsFindWhatTestingEveryColliderFinds) {
  for (std::uint64_t seed : {1u, 22u, 333u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    movers_.clear();
    for (const auto& o : engine_.objects()) engine_.Destroy(o.get());
    engine_.Step(0.001);
    BuildField(seed, 150);
    engine::Random r(seed * 7 + 1);
    // Just built (everything in Bullet's moving tree), settled (the resting tree, rebuilt), then
    // disturbed (both trees, some leaves moved between them).
    for (const char* phase : {"built", "settled", "disturbed"}) {
      if (std::string(phase) == "settled") engine_.RunFor(0.5);
      if (std::string(phase) == "disturbed") {
        Disturb(r);
        Steps(1);
        Disturb(r);
      }
      physics().SyncTransforms();
      if (std::string(phase) != "built") {
        ASSERT_GT(physics().impl().broadphase.m_sets[1].m_leaves, 0) << phase;
      }
      for (int i = 0; i < 120; ++i) {
        Vector3 origin = RandomPoint(r);
        Vector3 dir = r.onUnitSphere();
        float length = r.Range(0.2f, 30.0f);
        bool triggers = i % 2 == 0;
        int mask = i % 3 == 0 ? engine::kAllLayers : engine::kDefaultRaycastLayers;
        QueryTriggers q = triggers ? QueryTriggers::Collide : QueryTriggers::Ignore;
        std::string what = std::string(phase) + " ray " + std::to_string(i);
        ExpectSame(physics().Raycast(origin, dir, length, mask, q),
                   EveryColliderRay(origin, dir, length, triggers, mask), what);
        if (i % 3 == 0) {
          float radius = r.Range(0.05f, 0.6f);
          ExpectSame(physics().SphereCast(origin, radius, dir, length, mask, q),
                     EveryColliderSphereCast(origin, radius, dir, length, triggers, mask),
                     std::string(phase) + " sphere cast " + std::to_string(i));
        }
      }
    }
  }
}

TEST_F(ClosestHitTest, SphereOverlapsReportWhatBulletsContactTestReports) {
  // Probes of the sizes the game uses (a hidden-surface probe, a head, a body) and others, centred
  // round each collider's box: inside, across the surface and in the band just outside it, where
  // Bullet's closest-point routines still report boxes and capsules the sphere does not touch.
  int reportedPairs = 0, emptyProbes = 0;
  for (std::uint64_t seed : {5u, 66u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    movers_.clear();
    for (const auto& o : engine_.objects()) engine_.Destroy(o.get());
    engine_.Step(0.001);
    BuildField(seed, 150);
    engine::Random r(seed * 3 + 2);
    for (const char* phase : {"built", "disturbed"}) {
      if (std::string(phase) == "disturbed") {
        engine_.RunFor(0.3);
        Disturb(r);
        Steps(1);
      }
      physics().SyncTransforms();
      const auto& slots = physics().impl().colliders;
      for (int i = 0; i < 1500; ++i) {
        const pd::ColliderSlot& around = *slots[static_cast<std::size_t>(i) % slots.size()];
        if (!around.inWorld) continue;
        const float sizes[] = {0.005f, 0.05f, 0.25f, 0.4f, r.Range(0.001f, 1.0f)};
        const float radius = sizes[i % 5];
        btVector3 lo, hi;
        around.proxy->getCollisionShape()->getAabb(around.proxy->getWorldTransform(), lo, hi);
        const float grow = radius + 0.1f;
        const Vector3 centre{
            r.Range(static_cast<float>(lo.x()) - grow, static_cast<float>(hi.x()) + grow),
            r.Range(static_cast<float>(lo.y()) - grow, static_cast<float>(hi.y()) + grow),
            r.Range(static_cast<float>(lo.z()) - grow, static_cast<float>(hi.z()) + grow)};
        const bool triggers = i % 2 == 0;
        const int mask = i % 3 == 0 ? engine::kAllLayers : engine::kDefaultRaycastLayers;
        const std::vector<engine::Collider*> got = physics().OverlapSphere(
            centre, radius, mask, triggers ? QueryTriggers::Collide : QueryTriggers::Ignore);
        const std::vector<const engine::Collider*> expected =
            BulletSphereContacts(centre, radius, triggers, mask);
        ASSERT_EQ(std::vector<const engine::Collider*>(got.begin(), got.end()), expected)
            << phase << " probe " << i << " of radius " << radius << " round "
            << around.collider->gameObject().name();
        reportedPairs += static_cast<int>(expected.size());
        if (expected.empty()) ++emptyProbes;
      }
    }
  }
  EXPECT_GT(reportedPairs, 1000) << "the probes should meet the field";
  EXPECT_GT(emptyProbes, 100) << "and miss it too";
}

TEST_F(ClosestHitTest, LinecastsOfABatchAreTheLinecastsOfEachSegment) {
  BuildField(4, 150);
  engine_.RunFor(0.5);
  engine::Random r(9);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A spray (short segments close together: the few leaves near them are shared), segments all
  // over the room (each walks the trees), and a mix with degenerate and non-finite segments.
  for (const char* batch : {"spray", "spread", "mixed"}) {
    std::vector<engine::LineSegment> segments;
    Vector3 nozzle = RandomPoint(r);
    for (int i = 0; i < 200; ++i) {
      Vector3 from = std::string(batch) == "spray" ? nozzle + r.onUnitSphere() * r.Range(0.0f, 0.3f)
                                                   : RandomPoint(r);
      float length = std::string(batch) == "spray" ? r.Range(0.05f, 0.4f) : r.Range(0.1f, 15.0f);
      segments.push_back({from, from + r.onUnitSphere() * length});
    }
    if (std::string(batch) == "mixed") {
      segments[3].to = segments[3].from;
      segments[7].from.y = nan;
      segments[11].to.x = std::numeric_limits<float>::infinity();
    }
    for (QueryTriggers q : {QueryTriggers::Ignore, QueryTriggers::Collide}) {
      std::vector<engine::SegmentHit> hits;
      physics().Linecasts(segments, hits, engine::kDefaultRaycastLayers, q);
      std::size_t h = 0;
      int found = 0;
      for (std::size_t i = 0; i < segments.size(); ++i) {
        auto one =
            physics().Linecast(segments[i].from, segments[i].to, engine::kDefaultRaycastLayers, q);
        std::string what = std::string(batch) + " segment " + std::to_string(i);
        bool listed = h < hits.size() && hits[h].segment == i;
        ASSERT_EQ(listed, one.has_value()) << what;
        if (!one) continue;
        const engine::RaycastHit& hit = hits[h++].hit;
        ++found;
        EXPECT_FLOAT_EQ(hit.distance, one->distance) << what;
        EXPECT_EQ(hit.point, one->point) << what;
        EXPECT_EQ(hit.normal, one->normal) << what;
        // Another collider only as an exact tie.
        if (hit.collider != one->collider) {
          EXPECT_EQ(hit.distance, one->distance) << what;
        }
      }
      EXPECT_EQ(h, hits.size()) << batch << ": hits in segment order, one per segment at most";
      EXPECT_GT(found, 0) << batch << ": the batch should meet the field";
    }
  }
  EXPECT_TRUE(engine_.log().ContainsSubstring("refused a NaN or infinite line start"));
  EXPECT_TRUE(engine_.log().ContainsSubstring("refused a NaN or infinite line end"));
}

TEST_F(ClosestHitTest, ASprayAtOnePartHitsWhatEachSegmentAloneHits) {
  // A spray at a turned plate in an almost empty room: few leaves near the batch, so its segments
  // share them, and most segments are in flight far from every box. Those that reach the plate,
  // graze its edges, stop just short of it, start inside it or run along an axis must each find
  // what a Linecast of their own finds.
  Floor();
  engine::GameObject* plate = Box("Plate", {0, 1, 3}, {1.2f, 0.8f, 0.05f});
  plate->transform().setRotation(engine::Quaternion::Euler(10, 20, 0));
  engine::GameObject* knob = engine_.CreateGameObject("Knob");
  knob->transform().setPosition({0.7f, 1.3f, 3.1f});
  knob->AddComponent<engine::SphereCollider>()->setRadius(0.1f);
  engine_.RunFor(0.1);
  engine::Random r(21);
  std::vector<engine::LineSegment> segments;
  const Vector3 nozzle{0, 1, 0};
  for (int i = 0; i < 400; ++i) {
    Vector3 dir = (Vector3{r.Range(-0.35f, 0.35f), r.Range(-0.3f, 0.3f), 1}).normalized();
    float along = i % 2 ? r.Range(0.0f, 3.2f) : r.Range(2.7f, 3.1f);
    segments.push_back({nozzle + dir * along, nozzle + dir * (along + r.Range(0.02f, 0.15f))});
  }
  // Straight along z, exactly towards the plate's centre; along x through the plate; from inside
  // it; ending a hair before its face and just past it.
  segments.push_back({{0, 1, 2.5f}, {0, 1, 3.5f}});
  segments.push_back({{-2, 1, 3}, {2, 1, 3}});
  segments.push_back({{0, 1, 3}, {0, 1, 3.3f}});
  for (float reach : {2.97f, 2.975f, 2.98f, 3.0f})
    segments.push_back({{0.1f, 1.05f, 2.5f}, {0.1f, 1.05f, reach}});
  for (QueryTriggers q : {QueryTriggers::Ignore, QueryTriggers::Collide}) {
    std::vector<engine::SegmentHit> hits;
    physics().Linecasts(segments, hits, engine::kDefaultRaycastLayers, q);
    ASSERT_LE(physics().impl().nearLeaves.size(), 16u) << "the batch shares its leaves";
    std::size_t h = 0;
    int onPlate = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      auto one =
          physics().Linecast(segments[i].from, segments[i].to, engine::kDefaultRaycastLayers, q);
      const std::string what = "segment " + std::to_string(i);
      const bool listed = h < hits.size() && hits[h].segment == i;
      ASSERT_EQ(listed, one.has_value()) << what;
      if (!one) continue;
      const engine::RaycastHit& hit = hits[h++].hit;
      EXPECT_EQ(hit.collider, one->collider) << what;
      EXPECT_EQ(hit.distance, one->distance) << what;
      EXPECT_EQ(hit.point, one->point) << what;
      EXPECT_EQ(hit.normal, one->normal) << what;
      if (&hit.collider->gameObject() == plate) ++onPlate;
    }
    EXPECT_EQ(h, hits.size());
    EXPECT_GE(onPlate, 10) << "the spray should reach the plate";
    EXPECT_LT(hits.size(), segments.size() / 2) << "most of the spray is in flight";
  }
}

TEST_F(ClosestHitTest, AFarHitInABoxEnteredFirstGivesWayToANearerOne) {
  // A long thin plate turned 45 degrees: the ray along z enters its bounding box near z = 3.3 but
  // meets the plate itself only near z = 8.93. A small box is entered later and hit first.
  engine::GameObject* plate = Box("Plate", {0, 0, 9}, {0.1f, 1, 16});
  plate->transform().setRotation(engine::Quaternion::Euler(0, 45, 0));
  engine::GameObject* small = Box("Small", {0, 0, 5}, {0.5f, 0.5f, 0.5f});
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name(), "Small");
  EXPECT_NEAR(hit->distance, 4.75f, 1e-3f);
  small->SetActive(false);
  auto plateHit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(plateHit);
  EXPECT_EQ(plateHit->collider->gameObject().name(), "Plate");
  EXPECT_NEAR(plateHit->distance, 9 - 0.05f / std::sin(45 * engine::Mathf::Deg2Rad), 1e-3f);
}

TEST_F(ClosestHitTest, RayFromInsideNestedCollidersSeesTheInnerOneFromOutsideOnly) {
  // The origin is inside the big box and the sphere; the small box ahead sits inside both.
  Box("Big", {0, 0, 0}, {10, 10, 10});
  Ball("Ball", {0, 0, 0}, 3)->GetComponent<engine::Rigidbody>()->setIsKinematic(true);
  Box("Inner", {0, 0, 2}, {1, 1, 1});
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name(), "Inner");
  EXPECT_NEAR(hit->distance, 1.5f, 1e-3f);
  // Pointing away, nothing is hit: every collider around the origin is invisible to it.
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, -1}, 100));
}

}  // namespace
}  // namespace enginetest
