/*
 * Checks how dynamic and kinematic bodies fall, take forces and carry their colliders in a
 * simulation advanced in fixed steps. Scenes are built with the fixture's Floor, Ball and Box
 * helpers, time passes through Steps, and results are read back from the transform, the body's
 * velocity or a raycast. The expected numbers rest on a step of 0.02 s, a floor surface at y 0, a
 * default ball radius of 0.5 and a default mass of 1, so changing one of those in the fixture
 * shifts the limits used here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/PhysicsFixture.h"

namespace enginetest {
namespace {

using engine::ForceMode;
using engine::Vector3;

class RigidbodyTest : public PhysicsTest {};

TEST_F(RigidbodyTest, DroppedBodyLandsAndComesToRestOnTheFloor) {
  Floor();
  engine::GameObject* ball = Ball("Ball", {0, 3, 0});
  auto* rb = ball->GetComponent<engine::Rigidbody>();
  // Ten steps are 0.2 s, which gives a speed of about -1.96 and a drop of about 0.2, so the ball
  // is still well above the floor when both limits are checked.
  Steps(10);
  EXPECT_LT(ball->transform().position().y, 3.0f);  // the transform follows the body
  EXPECT_LT(rb->velocity().y, -1.0f);
  // Falling the 2.5 units to contact takes about 0.7 s; 240 steps are 4.8 s, which leaves time for
  // the ball to settle.
  Steps(240);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(rb->velocity().magnitude(), 0.05f);
  // Its collider moved with it: a ray down finds the ball's top, not the floor.
  auto hit = physics().Raycast({0, 5, 0}, {0, -1, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->gameObject(), ball);
  EXPECT_EQ(hit->rigidbody, rb);
  // The resting centre is at 0.5 and the radius is 0.5, so the top is at 1.0. The ray is long
  // enough to reach the floor at 0 if the collider had stayed behind.
  EXPECT_NEAR(hit->point.y, 1.0f, 0.04f);
}

TEST_F(RigidbodyTest, FreeFallFollowsGravity) {
  engine::GameObject* ball = Ball("Ball", {0, 100, 0});
  Steps(50);  // one second
  // The exact fall after one second is 4.905. Stepwise integration differs a little: updating
  // velocity before position gives 9.81 * 0.0004 * 1275 = 5.003, which the 0.15 tolerance admits.
  EXPECT_NEAR(ball->transform().position().y, 100 - 0.5f * 9.81f, 0.15f);
  EXPECT_NEAR(ball->GetComponent<engine::Rigidbody>()->velocity().y, -9.81f, 0.01f);

  ball->GetComponent<engine::Rigidbody>()->setUseGravity(false);
  // Turning gravity off does not by itself stop the body, so the speed gained so far is cleared
  // too; otherwise it would coast on at -9.81.
  ball->GetComponent<engine::Rigidbody>()->setVelocity({0, 0, 0});
  float y = ball->transform().position().y;
  Steps(20);
  EXPECT_NEAR(ball->transform().position().y, y, 1e-4f);
}

TEST_F(RigidbodyTest, KinematicBodyIgnoresGravityAndFollowsItsTransformUntilReleased) {
  Floor();
  engine::GameObject* item = Ball("Item", {0, 2, 0});
  auto* rb = item->GetComponent<engine::Rigidbody>();
  // Set before the first step, so the item has not begun to fall and its height can be compared
  // without a tolerance for motion.
  rb->setIsKinematic(true);
  Steps(30);
  EXPECT_FLOAT_EQ(item->transform().position().y, 2.0f);

  item->transform().setPosition({1, 3, 0});  // carried: moved by its transform
  Steps(1);
  // The item's centre is at 3 and its radius is 0.5, so a hit at 3.5 shows that the collider
  // reached the new place within one step.
  EXPECT_NEAR(physics().Raycast({1, 10, 0}, {0, -1, 0}, 20)->point.y, 3.5f, 0.02f);
  rb->AddForce({0, 1000, 0}, ForceMode::Impulse);  // forces do nothing to a kinematic body
  Steps(5);
  EXPECT_FLOAT_EQ(item->transform().position().y, 3.0f);

  rb->setIsKinematic(false);  // thrown: physics takes over
  // Neither the impulse of 1000 nor the jump made through the transform may be left over as speed
  // at release.
  EXPECT_EQ(rb->velocity(), Vector3::zero());
  Steps(200);
  EXPECT_NEAR(item->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(item->transform().position().x, 1.0f, 0.05f);

  rb->setIsKinematic(true);  // picked up again: it stays where it is put
  item->transform().setPosition({0, 4, 0});
  Steps(20);
  EXPECT_FLOAT_EQ(item->transform().position().y, 4.0f);
}

TEST_F(RigidbodyTest, KinematicBodyPushesDynamicBodies) {
  Floor();
  engine::GameObject* ball = Ball("Ball", {0, 0.5f, 0});
  // The box reaches x -1.5 and the ball begins at -0.5, so the first unit of travel touches
  // nothing.
  engine::GameObject* pusher = Box("Pusher", {-2, 0.5f, 0}, {1, 1, 1});
  pusher->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
  Steps(10);
  for (int i = 0; i < 60; ++i) {
    // Moving 0.05 per step for 60 steps brings the pusher from -2 to 1 and its front face to 1.5.
    // The small moves let contact build up, where one large jump would skip past the ball.
    pusher->transform().Translate({0.05f, 0, 0});
    Steps(1);
  }
  EXPECT_GT(ball->transform().position().x, 0.9f);
}

TEST_F(RigidbodyTest, ContinuousForcePushesAlongItsDirection) {
  engine::GameObject* ball = Ball("Ball", {0, 10, 0});
  auto* rb = ball->GetComponent<engine::Rigidbody>();
  rb->setUseGravity(false);
  rb->setMass(2);
  // A continuous force acts for one step: dv = F / m * dt.
  rb->AddForce({100, 0, 0});
  Steps(1);
  // 100 / 2 * 0.02 = 1, the same value that must still stand after the next step, when no force is
  // added.
  EXPECT_NEAR(rb->velocity().x, 100.0f / 2 * 0.02f, 1e-4f);
  EXPECT_NEAR(rb->velocity().y, 0, 1e-5f);
  Steps(1);  // and is then gone
  EXPECT_NEAR(rb->velocity().x, 1.0f, 1e-4f);
  // Held every step, it accelerates steadily.
  for (int i = 0; i < 50; ++i) {
    rb->AddForce({0, 0, 4}, ForceMode::Acceleration);
    Steps(1);
  }
  EXPECT_NEAR(rb->velocity().z, 4.0f, 1e-3f);
  // Each push adds 4 * 0.02 = 0.08 to the speed, so 50 of them give 4. Constant acceleration over
  // one second covers about 2 units, a little above the limit.
  EXPECT_GT(ball->transform().position().z, 1.9f);
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float expected;  // x velocity after one step for a 4 kg body and a push of 8
  };
  // The four results are 0.04, 0.16, 2 and 8: Force and Impulse divide by the mass, while Force
  // and Acceleration are scaled by the step length.
  const Case cases[] = {{ForceMode::Force, 8.0f / 4 * 0.02f},
                        {ForceMode::Acceleration, 8.0f * 0.02f},
                        {ForceMode::Impulse, 8.0f / 4},
                        {ForceMode::VelocityChange, 8.0f}};
  int n = 0;
  for (const Case& c : cases) {
    // Earlier balls stay in the world, so each new one is placed 10 units further along x to keep
    // them from touching.
    engine::GameObject* ball = Ball("Ball" + std::to_string(n), {10.0f * n, 10, 0});
    ++n;
    auto* rb = ball->GetComponent<engine::Rigidbody>();
    rb->setUseGravity(false);
    rb->setMass(4);
    rb->AddForce({8, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
  }
}

TEST_F(RigidbodyTest, ThrownItemFlightStartsFromAContinuousPush) {
  // The carried item's release: colliders back on, dynamic again, one continuous push.
  Floor();
  engine::GameObject* tool = Box("Tool", {0, 1.5f, 0}, {0.3f, 0.3f, 0.3f});
  auto* rb = tool->AddComponent<engine::Rigidbody>();
  rb->setIsKinematic(true);
  tool->GetComponent<engine::BoxCollider>()->setEnabled(false);
  Steps(5);
  // Being kinematic is not what takes the body out of the simulation here, since other tests still
  // find kinematic bodies by ray; the body has no enabled collider left.
  EXPECT_FALSE(rb->isSimulated());

  tool->GetComponent<engine::BoxCollider>()->setEnabled(true);
  rb->setIsKinematic(false);
  // The push must come after the body is made dynamic, because forces added to a kinematic body
  // are lost. With a mass of 1 it gives 200 * 0.02 = 4.
  rb->AddForce(Vector3{0, 0, 1} * 100 * 2);
  Steps(1);
  EXPECT_NEAR(rb->velocity().z, 200 * 0.02f, 1e-3f);
  Steps(150);
  EXPECT_GT(tool->transform().position().z, 1.0f);
  EXPECT_NEAR(tool->transform().position().y, 0.15f, 0.03f);
}

TEST_F(RigidbodyTest, FastBodyDoesNotPassThroughAThinFloor) {
  Box("Thin", {0, -0.05f, 0}, {20, 0.1f, 20});
  engine::GameObject* ball = Ball("Ball", {0, 5, 0}, 0.1f);
  // At 200 units per second the ball covers 4 units per step against a floor 0.1 thick. From y 5
  // it would be near 1 and then near -3, so comparing end positions alone would miss the floor.
  ball->GetComponent<engine::Rigidbody>()->setVelocity({0, -200, 0});
  Steps(100);
  EXPECT_GT(ball->transform().position().y, 0.0f);
}

TEST_F(RigidbodyTest, InactiveBodyIsNotSimulatedAndResumesWhenActivated) {
  engine::GameObject* ball = Ball("Ball", {0, 10, 0});
  ball->SetActive(false);
  Steps(20);
  EXPECT_FLOAT_EQ(ball->transform().position().y, 10.0f);
  EXPECT_FALSE(ball->GetComponent<engine::Rigidbody>()->isSimulated());
  ball->SetActive(true);
  Steps(20);
  // 20 steps are 0.4 s, a fall of about 0.78, which puts the ball near 9.2.
  EXPECT_LT(ball->transform().position().y, 9.5f);
}

TEST_F(RigidbodyTest, ChildCollidersMoveWithTheBody) {
  Floor();
  engine::GameObject* item = Box("Item", {0, 3, 0}, {0.5f, 0.5f, 0.5f});
  engine::GameObject* handle = Box("Handle", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
  handle->transform().SetParent(&item->transform(), false);
  handle->transform().setLocalPosition({1, 0, 0});
  auto* rb = item->AddComponent<engine::Rigidbody>();
  // The child's collider finds the body as soon as it is added to the parent, before a step has
  // run.
  EXPECT_EQ(handle->GetComponent<engine::BoxCollider>()->attachedRigidbody(), rb);
  Steps(5);
  float y = item->transform().position().y;
  EXPECT_LT(y, 3.0f);
  // The item is only 0.25 wide to either side of x 0, so a ray at x 1 can meet the handle but not
  // the item.
  auto hit = physics().Raycast({1, 10, 0}, {0, -1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->gameObject(), handle);
  EXPECT_EQ(hit->transform, &item->transform());  // the body's transform, as usual
  EXPECT_NEAR(hit->point.y, y + 0.1f, 0.02f);

  // Removing the body leaves the child collider static where it is.
  engine_.Destroy(rb);
  Steps(1);
  EXPECT_EQ(handle->GetComponent<engine::BoxCollider>()->attachedRigidbody(), nullptr);
  // Read after the step that follows Destroy, so a last movement during that step does not count
  // against the check.
  float frozen = item->transform().position().y;
  Steps(10);
  EXPECT_FLOAT_EQ(item->transform().position().y, frozen);
}

TEST_F(RigidbodyTest, BadValuesAreRefusedAndTheSimulationGoesOn) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Floor();
  engine::GameObject* ball = Ball("Ball", {0, 2, 0});
  auto* rb = ball->GetComponent<engine::Rigidbody>();
  rb->AddForce({nan, 0, 0});
  rb->AddForce({0, std::numeric_limits<float>::infinity(), 0}, ForceMode::Impulse);
  rb->setVelocity({nan, nan, nan});
  rb->setMass(-1);
  rb->setMass(nan);
  rb->AddForceAtPosition({1, 0, 0}, {nan, 0, 0});
  // Both the negative and the NaN mass are turned down, leaving the default in place.
  EXPECT_FLOAT_EQ(rb->mass(), 1.0f);
  EXPECT_TRUE(engine_.log().ContainsSubstring("refused"));
  Steps(200);
  // A normal landing shows that none of the bad forces, velocities or positions got into the
  // body's state.
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.03f);
  EXPECT_TRUE(ball->transform().position().isFinite());

  // A body whose transform was NaN joins the simulation once it is valid.
  engine::GameObject* late = Ball("Late", {nan, 5, 0});
  Steps(5);
  EXPECT_FALSE(late->GetComponent<engine::Rigidbody>()->isSimulated());
  // x 3 keeps the late ball clear of the first one, which is resting at x 0.
  late->transform().setPosition({3, 5, 0});
  Steps(200);
  EXPECT_TRUE(late->GetComponent<engine::Rigidbody>()->isSimulated());
  EXPECT_NEAR(late->transform().position().y, 0.5f, 0.03f);
}

}  // namespace
}  // namespace enginetest
