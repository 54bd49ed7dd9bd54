#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/PhysicsFixture.h"

namespace enginetest {
namespace {

using engine::QueryTriggers;
using engine::Vector3;

class QueryTest : public PhysicsTest {};

TEST_F(QueryTest, RayHitsNearestOfTwoBoxesAndStopsAtItsLength) {
  Box("Far", {0, 0, 10});
  Box("Near", {0, 0, 5});
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name(), "Near");
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->point.z, 4.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 1e-3f);
  EXPECT_EQ(hit->transform, &hit->collider->transform());

  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 4.4f));
  auto reach = physics().Raycast({0, 0, 0}, {0, 0, 1}, 4.6f);
  ASSERT_TRUE(reach);
  EXPECT_EQ(reach->collider->gameObject().name(), "Near");
  // An unnormalised direction measures the same distances.
  auto scaled = physics().Raycast({0, 0, 0}, {0, 0, 7}, 100);
  ASSERT_TRUE(scaled);
  EXPECT_NEAR(scaled->distance, 4.5f, 1e-3f);
}

TEST_F(QueryTest, DisabledCollidersAndInactiveObjectsAreInvisible) {
  Box("Far", {0, 0, 10});
  engine::GameObject* near = Box("Near", {0, 0, 5});

  near->GetComponent<engine::BoxCollider>()->setEnabled(false);
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name(), "Far");

  near->GetComponent<engine::BoxCollider>()->setEnabled(true);
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100)->collider->gameObject().name(), "Near");

  // Deactivating a parent hides the child's collider too.
  engine::GameObject* parent = engine_.CreateGameObject("Parent");
  near->transform().SetParent(&parent->transform());
  parent->SetActive(false);
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100)->collider->gameObject().name(), "Far");
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 5}, 0.2f).empty());
  EXPECT_FALSE(physics().SphereCast({0, 0, 0}, 0.2f, {0, 0, 1}, 7));
  parent->SetActive(true);
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100)->collider->gameObject().name(), "Near");
}

class Owner : public engine::Behaviour {};

TEST_F(QueryTest, ChildColliderIsHitAndItsOwnerFoundByAncestorLookup) {
  engine::GameObject* part = engine_.CreateGameObject("Part");
  part->AddComponent<Owner>();
  part->transform().setPosition({0, 0, 6});
  engine::GameObject* mesh = engine_.CreateGameObject("Mesh", &part->transform());
  mesh->AddComponent<engine::BoxCollider>();
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->gameObject(), mesh);
  EXPECT_EQ(hit->collider->GetComponent<Owner>(), nullptr);
  EXPECT_EQ(hit->collider->GetComponentInParent<Owner>(), part->GetComponent<Owner>());
}

TEST_F(QueryTest, TriggersAreHitAsTheWorldSettingOrTheCallerSays) {
  Box("Zone", {0, 0, 3}, {1, 1, 1}, true);
  Box("Wall", {0, 0, 8});
  const Vector3 o{0, 0, 0}, d{0, 0, 1};

  physics().setQueriesHitTriggers(true);
  EXPECT_EQ(physics().Raycast(o, d, 100)->collider->gameObject().name(), "Zone");
  EXPECT_EQ(physics().Raycast(o, d, 100, QueryTriggers::Ignore)->collider->gameObject().name(),
            "Wall");

  physics().setQueriesHitTriggers(false);
  EXPECT_EQ(physics().Raycast(o, d, 100)->collider->gameObject().name(), "Wall");
  EXPECT_EQ(physics().Raycast(o, d, 100, QueryTriggers::Collide)->collider->gameObject().name(),
            "Zone");
  EXPECT_EQ(physics().OverlapSphere({0, 0, 3}, 0.1f).size(), 0u);
  EXPECT_EQ(
      physics().OverlapSphere({0, 0, 3}, 0.1f, engine::kAllLayers, QueryTriggers::Collide).size(),
      1u);
}

TEST_F(QueryTest, RayStartingInsideAColliderDoesNotSeeIt) {
  Box("Around", {0, 0, 0}, {2, 2, 2});
  Box("Ahead", {0, 0, 5});
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name(), "Ahead");
}

TEST_F(QueryTest, LayersOutsideTheMaskAreSkipped) {
  engine::GameObject* near = Box("Near", {0, 0, 3});
  Box("Far", {0, 0, 6});
  near->setLayer(engine::kIgnoreRaycastLayer);
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100)->collider->gameObject().name(), "Far");
  EXPECT_EQ(physics()
                .Raycast({0, 0, 0}, {0, 0, 1}, 100, engine::kAllLayers)
                ->collider->gameObject()
                .name(),
            "Near");
}

TEST_F(QueryTest, CollidersFollowTheirTransformScaleAndRotation) {
  engine::GameObject* box = Box("Box", {0, 0, 5});
  physics().SyncTransforms();
  box->transform().setPosition({3, 0, 5});
  physics().SyncTransforms();
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100));
  EXPECT_TRUE(physics().Raycast({3, 0, 0}, {0, 0, 1}, 100));

  box->transform().setLocalScale({1, 1, 4});  // now 4 deep: front face at z = 3
  physics().SyncTransforms();
  EXPECT_NEAR(physics().Raycast({3, 0, 0}, {0, 0, 1}, 100)->distance, 3.0f, 1e-3f);

  box->transform().setLocalScale({1, 1, 1});
  box->GetComponent<engine::BoxCollider>()->setSize({1, 1, 1});
  box->GetComponent<engine::BoxCollider>()->setCenter({0, 0, 0.5f});
  box->transform().setRotation(engine::Quaternion::Euler(0, 180, 0));  // centre now at z = 4.5
  physics().SyncTransforms();
  EXPECT_NEAR(physics().Raycast({3, 0, 0}, {0, 0, 1}, 100)->distance, 4.0f, 1e-3f);
}

TEST_F(QueryTest, HitNormalsAndPointsLieOnTheTurnedShapes) {
  // Each shape turned 30 degrees about Y and hit head-on along +z through its centre.
  engine::GameObject* box = Box("Box", {0, 0, 5}, {2, 2, 2});
  engine::GameObject* ball = engine_.CreateGameObject("Ball");
  ball->transform().setPosition({10, 0, 5});
  ball->AddComponent<engine::SphereCollider>()->setRadius(1);
  engine::GameObject* pill = engine_.CreateGameObject("Pill");
  pill->transform().setPosition({20, 0, 5});
  auto* capsule = pill->AddComponent<engine::CapsuleCollider>();
  capsule->setRadius(1);
  capsule->setHeight(4);
  for (engine::GameObject* o : {box, ball, pill})
    o->transform().setRotation(engine::Quaternion::Euler(0, 30, 0));
  physics().SyncTransforms();

  const float s = std::sin(30 * engine::Mathf::Deg2Rad), c = std::cos(30 * engine::Mathf::Deg2Rad);
  auto boxHit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(boxHit);
  EXPECT_NEAR(boxHit->normal.x, -s, 1e-3f);  // the turned front face
  EXPECT_NEAR(boxHit->normal.z, -c, 1e-3f);
  EXPECT_NEAR(boxHit->distance, 5 - 1 / c, 1e-3f);
  for (float x : {10.0f, 20.0f}) {
    auto hit = physics().Raycast({x, 0, 0}, {0, 0, 1}, 100);
    ASSERT_TRUE(hit) << x;
    EXPECT_NEAR(hit->normal.z, -1, 1e-2f) << x;  // round in the XZ plane
    EXPECT_NEAR(hit->distance, 4, 1e-2f) << x;
  }
  // Off-centre on the sphere: the normal points from its centre to the hit point.
  auto side = physics().Raycast({10.6f, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(side);
  Vector3 radial = (side->point - Vector3{10, 0, 5}).normalized();
  EXPECT_NEAR(Vector3::Dot(radial, side->normal), 1, 1e-2f);
}

TEST_F(QueryTest, MovedCollidersAreSeenAfterTheNextFrame) {
  engine::GameObject* box = Box("Box", {0, 0, 5});
  ASSERT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100));
  box->transform().setPosition({0, 10, 5});
  engine_.Step(0.001);  // a frame without a physics step still syncs before Update
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100));
}

TEST_F(QueryTest, SphereCastSkipsWhatItStartsInAndReportsTheContact) {
  Floor();
  Box("Wall", {0, 1, 6});
  // Starts touching nothing but the floor is 1 below: cast forward at height 1.
  auto hit = physics().SphereCast({0, 1, 0}, 0.5f, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name(), "Wall");
  EXPECT_NEAR(hit->distance, 5.0f, 0.02f);
  EXPECT_NEAR(hit->point.z, 5.5f, 0.02f);
  EXPECT_NEAR(hit->normal.z, -1.0f, 0.02f);
  // Starting inside the floor slab, casting down: the floor is not a hit.
  EXPECT_FALSE(physics().SphereCast({0, -0.2f, 0}, 0.5f, {0, -1, 0}, 5));
  // Downwards from above, it lands on the floor.
  auto down = physics().SphereCast({0, 3, 0}, 0.5f, {0, -1, 0}, 5);
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->distance, 2.5f, 0.02f);
  EXPECT_NEAR(down->normal.y, 1.0f, 0.02f);
}

// The same cast asked again (a body probing the ground under it every step) is answered from the
// last one while nothing changed within its reach; whatever changes near it is seen at once.
TEST_F(QueryTest, RepeatedSphereCastSeesEveryChangeWithinItsReach) {
  engine::GameObject* floor = Floor();
  engine::GameObject* far = Box("Far", {10, 1, 0});
  // Each cast in a frame of its own, as a body's ground probe runs: a frame syncs the transforms.
  auto cast = [&] {
    engine_.Step(0.001);
    return physics().SphereCast({0, 2, 0}, 0.4f, {0, -1, 0}, 3, engine::kAllLayers,
                                engine::QueryTriggers::Ignore);
  };
  auto first = cast();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->collider->gameObject().name(), "Floor");
  EXPECT_NEAR(first->distance, 1.6f, 0.02f);

  // Something moved out of reach: the same answer.
  far->transform().setPosition({10, 1, 3});
  auto again = cast();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->collider, first->collider);
  EXPECT_EQ(again->distance, first->distance);

  // A box moved into the path, then turned on the spot, then taken out of the world.
  far->transform().setPosition({0, 0.5f, 0});
  auto onBox = cast();
  ASSERT_TRUE(onBox);
  EXPECT_EQ(onBox->collider->gameObject().name(), "Far");
  EXPECT_NEAR(onBox->distance, 0.6f, 0.02f);
  far->transform().setRotation(engine::Quaternion::Euler(0, 45, 0));
  auto turned = cast();
  ASSERT_TRUE(turned);
  EXPECT_EQ(turned->collider->gameObject().name(), "Far");
  far->GetComponent<engine::BoxCollider>()->setEnabled(false);
  auto gone = cast();
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->collider->gameObject().name(), "Floor");

  // The floor lowered under the cast's end, then a trigger put in the way (ignored) and the
  // floor made a trigger: nothing left to hit.
  floor->transform().setPosition({0, -2, 0});
  EXPECT_FALSE(cast());
  floor->transform().setPosition({0, -0.5f, 0});
  ASSERT_TRUE(cast());
  floor->GetComponent<engine::BoxCollider>()->setIsTrigger(true);
  EXPECT_FALSE(cast());
  // A cast asking for triggers is another question and sees it.
  auto withTriggers = physics().SphereCast({0, 2, 0}, 0.4f, {0, -1, 0}, 3, engine::kAllLayers,
                                           engine::QueryTriggers::Collide);
  ASSERT_TRUE(withTriggers);
  EXPECT_EQ(withTriggers->collider->gameObject().name(), "Floor");
}

TEST_F(QueryTest, OverlapSphereListsCollidersInCreationOrder) {
  Box("A", {0, 0, 0});
  Box("B", {1.2f, 0, 0});
  Box("C", {5, 0, 0});
  auto found = physics().OverlapSphere({0.6f, 0, 0}, 0.3f);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->gameObject().name(), "A");
  EXPECT_EQ(found[1]->gameObject().name(), "B");
}

TEST_F(QueryTest, NonFiniteInputIsRefusedWithAWarning) {
  Box("Box", {0, 0, 5});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(physics().Raycast({nan, 0, 0}, {0, 0, 1}, 100));
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, inf, 1}, 100));
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 1}, nan));
  EXPECT_FALSE(physics().SphereCast({0, 0, 0}, nan, {0, 0, 1}, 10));
  EXPECT_TRUE(physics().OverlapSphere({0, nan, 0}, 1).empty());
  EXPECT_TRUE(engine_.log().ContainsSubstring("NaN"));
  // Infinite length is fine, a zero direction simply hits nothing.
  EXPECT_TRUE(physics().Raycast({0, 0, 0}, {0, 0, 1}, inf));
  EXPECT_FALSE(physics().Raycast({0, 0, 0}, {0, 0, 0}, 100));
  // The world still works.
  EXPECT_NEAR(physics().Raycast({0, 0, 0}, {0, 0, 1})->distance, 4.5f, 1e-3f);
}

TEST_F(QueryTest, NonFiniteTransformNeverReachesTheWorld) {
  engine::GameObject* box = Box("Box", {0, 0, 5});
  physics().SyncTransforms();
  box->transform().setPosition({std::numeric_limits<float>::quiet_NaN(), 0, 5});
  physics().SyncTransforms();
  EXPECT_TRUE(engine_.log().ContainsSubstring("NaN or infinite transform"));
  auto hit = physics().Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);  // still at its last good pose
  EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);

  // Created with a bad transform, it stays out until the transform is good again.
  engine::GameObject* late = engine_.CreateGameObject("Late");
  late->transform().setPosition({std::numeric_limits<float>::infinity(), 0, 0});
  late->AddComponent<engine::BoxCollider>();
  EXPECT_FALSE(late->GetComponent<engine::BoxCollider>()->inWorld());
  late->transform().setPosition({0, 0, 2});
  physics().SyncTransforms();
  EXPECT_EQ(physics().Raycast({0, 0, 0}, {0, 0, 1}, 100)->collider->gameObject().name(), "Late");
}

}  // namespace
}  // namespace enginetest
