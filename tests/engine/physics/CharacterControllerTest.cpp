#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/physics/PhysicsFixture.h"

namespace enginetest {
namespace {

using engine::CollisionFlags;
using engine::Vector3;

// Moves its controller each physics step like a first-person walker: horizontal velocity from
// `walk`, gravity while airborne, a small downward push while grounded.
class Walker : public engine::Behaviour {
 public:
  void FixedUpdate() override {
    auto* cc = GetComponent<engine::CharacterController>();
    const float dt = static_cast<float>(engine::Time::kFixedDeltaTime);
    if (cc->isGrounded())
      fall = -stick;
    else
      fall -= 9.81f * dt;
    flags = cc->Move((walk + Vector3{0, fall, 0}) * dt);
    if (cc->isGrounded()) ++groundedSteps;
    lowest = std::min(lowest, cc->transform().position().y - 1.0f);
  }
  Vector3 walk;
  float fall = 0;
  float stick = 10;
  CollisionFlags flags = CollisionFlags::None;
  int groundedSteps = 0;
  float lowest = std::numeric_limits<float>::infinity();
};

class CharacterControllerTest : public PhysicsTest {
 protected:
  Walker* MakeWalker(engine::CharacterController* cc) {
    return cc->gameObject().AddComponent<Walker>();
  }
};

TEST_F(CharacterControllerTest, WalksAlongTheFloorGroundedAtItsSpeed) {
  Floor();
  auto* cc = Player({0, 0, 0});
  Walker* w = MakeWalker(cc);
  Steps(5);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_TRUE(Any(w->flags & CollisionFlags::Below));
  EXPECT_FALSE(Any(w->flags & CollisionFlags::Sides));

  w->walk = {0, 0, 3};
  Steps(50);
  EXPECT_NEAR(cc->transform().position().z, 3.0f, 0.05f);
  EXPECT_TRUE(cc->isGrounded());
  // Standing skinWidth above the floor, never sinking into it.
  EXPECT_NEAR(Feet(*cc), cc->skinWidth(), 0.02f);
  EXPECT_GE(w->lowest, 0.0f);
  EXPECT_NEAR(cc->velocity().z, 3.0f, 0.01f);
  EXPECT_NEAR(cc->velocity().y, 0.0f, 0.01f);
}

TEST_F(CharacterControllerTest, WallStopsItAndItSlidesAlongTheWall) {
  Floor();
  Box("Wall", {0, 1, 3}, {20, 2, 1});  // face at z = 2.5
  auto* cc = Player({0, 0, 0});
  Walker* w = MakeWalker(cc);
  w->walk = {0, 0, 4};
  Steps(100);
  float z = cc->transform().position().z;
  EXPECT_NEAR(z, 2.5f - 0.5f - cc->skinWidth(), 0.03f);
  EXPECT_TRUE(Any(w->flags & CollisionFlags::Sides));
  EXPECT_TRUE(cc->isGrounded());

  w->walk = {3, 0, 3};  // diagonally into the wall: the sideways part carries on
  Steps(50);
  EXPECT_NEAR(cc->transform().position().x, 3.0f, 0.1f);
  EXPECT_NEAR(cc->transform().position().z, z, 0.02f);
}

TEST_F(CharacterControllerTest, HitCallbackReportsTheColliderAndItsBody) {
  Floor();
  engine::GameObject* crate = Box("Crate", {0, 0.5f, 2}, {1, 1, 1});
  auto* crateBody = crate->AddComponent<engine::Rigidbody>();
  auto* cc = Player({0, 0, 0});
  auto* probe = cc->gameObject().AddComponent<ContactProbe>();
  Steps(2);
  probe->hits.clear();
  probe->events.clear();
  cc->Move({0, -0.1f, 1.5f});
  ASSERT_EQ(probe->Count("Hit:Crate"), 1);
  EXPECT_EQ(probe->Count("Hit:Floor"), 1);  // once per collider, however many contacts
  const engine::ControllerColliderHit* hit = nullptr;
  for (auto& h : probe->hits)
    if (h.gameObject == crate) hit = &h;
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->controller, cc);
  EXPECT_EQ(hit->collider, crate->GetComponent<engine::BoxCollider>());
  EXPECT_EQ(hit->rigidbody, crateBody);
  EXPECT_NEAR(hit->normal.z, -1.0f, 0.05f);
  EXPECT_NEAR(hit->point.z, 1.5f, 0.05f);
  EXPECT_NEAR(hit->moveDirection.z, 1.0f, 1e-4f);
  EXPECT_NEAR(hit->moveLength, 1.0f, 0.05f);  // from its front at z = 0.5 to the face at 1.5
  for (auto& h : probe->hits) {
    if (h.gameObject->name() == "Floor") {
      EXPECT_EQ(h.rigidbody, nullptr);
    }
  }

  // The movement code pushes bodies it walks into; the push moves the crate.
  hit->rigidbody->AddForceAtPosition(Vector3{0, 0, 3} * 0.1f * 10, hit->point,
                                     engine::ForceMode::Impulse);
  Steps(20);
  EXPECT_GT(crate->transform().position().z, 2.1f);
}

TEST_F(CharacterControllerTest, WalksOffAnEdgeAndFallsUnderGravity) {
  Box("Ledge", {0, -0.5f, 0}, {4, 1, 4});  // top at 0, edge at x = 2
  Floor(-3);
  auto* cc = Player({0, 0, 0});
  Walker* w = MakeWalker(cc);
  w->walk = {2, 0, 0};
  Steps(75);  // 1.5 s: past the edge by 1 m
  EXPECT_NEAR(cc->transform().position().x, 3.0f, 0.15f);
  EXPECT_LT(Feet(*cc), -2.5f);
  Steps(50);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(Feet(*cc), -3.0f + cc->skinWidth(), 0.02f);
}

TEST_F(CharacterControllerTest, NeverFallsThroughAFloorWhateverTheSpeed) {
  const float speeds[] = {2, 20, 100, 1000, 20000};
  for (float speed : speeds) {
    engine::Engine e(MakeOptions(dir_));
    auto& world = e.Get<engine::PhysicsWorld>();
    engine::GameObject* thin = e.CreateGameObject("Thin");
    thin->transform().setPosition({0, -0.05f, 0});
    thin->AddComponent<engine::BoxCollider>()->setSize({10, 0.1f, 10});
    engine::GameObject* p = e.CreateGameObject("Player");
    p->transform().setPosition({0, 30, 0});
    auto* cc = p->AddComponent<engine::CharacterController>();
    world.SyncTransforms();
    bool landed = false;
    for (int i = 0; i < 2000 && !landed; ++i) {
      cc->Move({0, -speed * 0.02f, 0});
      landed = cc->isGrounded();
    }
    EXPECT_TRUE(landed) << speed;
    EXPECT_NEAR(p->transform().position().y - 1, cc->skinWidth(), 0.02f) << speed;
  }
}

TEST_F(CharacterControllerTest, StepsUpSmallLedgesButNotTallOnes) {
  struct Case {
    float height;
    bool climbs;
  };
  const Case cases[] = {{0.1f, true}, {0.25f, true}, {0.6f, false}, {1.2f, false}};
  for (const Case& c : cases) {
    engine::Engine e(MakeOptions(dir_));
    auto* floor = e.CreateGameObject("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->setSize({40, 1, 40});
    auto* step = e.CreateGameObject("Step");
    step->transform().setPosition({0, c.height / 2, 5});
    step->AddComponent<engine::BoxCollider>()->setSize({10, c.height, 4});
    auto* p = e.CreateGameObject("Player");
    p->transform().setPosition({0, 1.1f, 0});
    auto* cc = p->AddComponent<engine::CharacterController>();
    Walker* w = p->AddComponent<Walker>();
    e.Run(10, 0.01);
    w->walk = {0, 0, 3};
    e.Run(200, 0.01);  // one second of walking
    float z = p->transform().position().z;
    float feet = p->transform().position().y - 1;
    if (c.climbs) {
      EXPECT_GT(z, 3.5f) << c.height;
      EXPECT_NEAR(feet, c.height + cc->skinWidth(), 0.03f) << c.height;
      EXPECT_TRUE(cc->isGrounded()) << c.height;
    } else {
      EXPECT_LT(z, 3.0f - 0.5f + 0.01f) << c.height;
      EXPECT_NEAR(feet, cc->skinWidth(), 0.03f) << c.height;
    }
  }
}

TEST_F(CharacterControllerTest, WalksUpGentleSlopesButNotSteepOnes) {
  struct Case {
    float degrees;
    bool climbs;
  };
  const Case cases[] = {{20, true}, {40, true}, {60, false}};
  for (const Case& c : cases) {
    engine::Engine e(MakeOptions(dir_));
    auto* floor = e.CreateGameObject("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->setSize({40, 1, 40});
    // A ramp rising towards +z from z = 2.
    auto* ramp = e.CreateGameObject("Ramp");
    float rad = c.degrees * engine::Mathf::Deg2Rad;
    ramp->transform().setRotation(engine::Quaternion::Euler(-c.degrees, 0, 0));
    ramp->transform().setPosition({0, std::sin(rad) * 5 - std::cos(rad) * 0.5f,
                                   2 + std::cos(rad) * 5 + std::sin(rad) * 0.5f});
    ramp->AddComponent<engine::BoxCollider>()->setSize({10, 1, 10});
    auto* p = e.CreateGameObject("Player");
    p->transform().setPosition({0, 1.1f, 0});
    p->AddComponent<engine::CharacterController>();
    Walker* w = p->AddComponent<Walker>();
    e.Run(10, 0.01);
    w->walk = {0, 0, 2};
    e.Run(400, 0.01);
    float feet = p->transform().position().y - 1;
    if (c.climbs)
      EXPECT_GT(feet, 1.0f) << c.degrees;
    else
      EXPECT_LT(feet, 0.5f) << c.degrees;
  }
}

TEST_F(CharacterControllerTest, DoesNotHangOnAnEdgeSteeperThanItsSlopeLimit) {
  Box("Block", {0, -0.5f, 0}, {2, 1, 2});  // top at 0, edge at x = 1
  Floor(-2);
  // Centre 0.4 beyond the edge: the rounded bottom meets the corner at 53 degrees.
  auto* cc = Player({1.4f, 0.0f, 0});
  Walker* w = MakeWalker(cc);
  Steps(150);
  EXPECT_LT(Feet(*cc), -1.5f);
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_GT(w->groundedSteps, 0);
}

TEST_F(CharacterControllerTest, CrossesSeamsBetweenFloorTilesWithoutCatching) {
  for (int i = 0; i < 10; ++i) Box("Tile" + std::to_string(i), {0, -0.5f, i + 0.5f}, {4, 1, 1});
  auto* cc = Player({0, 0, 0.5f});
  Walker* w = MakeWalker(cc);
  Steps(5);
  w->walk = {0, 0, 4};
  int sideHits = 0;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    sideHits += Any(w->flags & CollisionFlags::Sides);
    EXPECT_TRUE(cc->isGrounded());
  }
  EXPECT_EQ(sideHits, 0);
  EXPECT_NEAR(cc->transform().position().z, 0.5f + 8, 0.05f);
}

TEST_F(CharacterControllerTest, ScaledControllerStandsOnItsScaledCapsule) {
  Floor();
  engine::GameObject* giant = engine_.CreateGameObject("Giant");
  giant->transform().setLocalScale({-2, 2, 2});  // a mirrored scale counts by its size
  giant->transform().setPosition({0, 3, 0});
  auto* cc = giant->AddComponent<engine::CharacterController>();
  cc->setCenter({0, 1, 0});  // capsule from the object's origin up: 4 m tall, radius 1
  for (int i = 0; i < 100; ++i) cc->Move({0, -0.2f, 0});
  EXPECT_TRUE(cc->isGrounded());
  EXPECT_NEAR(giant->transform().position().y, cc->skinWidth(), 0.02f);
  auto side = physics().Raycast({5, 2, 0}, {-1, 0, 0}, 10);  // mid-height, on the cylinder
  ASSERT_TRUE(side);
  EXPECT_EQ(side->collider, cc);
  EXPECT_NEAR(side->point.x, 1.0f, 0.02f);
}

TEST_F(CharacterControllerTest, CeilingStopsAJumpAndReportsAbove) {
  Floor();
  Box("Ceiling", {0, 3, 0}, {10, 0.5f, 10});  // underside at 2.75
  auto* cc = Player({0, 0, 0});
  Steps(2);
  CollisionFlags f = cc->Move({0, 2, 0});
  EXPECT_TRUE(Any(f & CollisionFlags::Above));
  EXPECT_FALSE(cc->isGrounded());
  EXPECT_NEAR(cc->transform().position().y + 1, 2.75f - cc->skinWidth(), 0.02f);
}

TEST_F(CharacterControllerTest, IgnoresTriggersAndPushesOutOfWhatMovedIntoIt) {
  Floor();
  Box("Zone", {0, 1, 1}, {2, 2, 1}, true);
  auto* cc = Player({0, 0, 0});
  Steps(1);
  cc->Move({0, -0.1f, 2});
  EXPECT_NEAR(cc->transform().position().z, 2.0f, 1e-3f);

  engine::GameObject* door = Box("Door", {0, 1, 2.3f}, {4, 2, 0.2f});  // overlaps the capsule
  physics().SyncTransforms();
  cc->Move({0, -0.1f, 0});
  // Out by the shallow side: back to the door's near face.
  EXPECT_NEAR(cc->transform().position().z, 2.2f - 0.5f, 0.01f);
  EXPECT_TRUE(door->GetComponent<engine::BoxCollider>()->inWorld());
}

TEST_F(CharacterControllerTest, BadMovesAreRefusedAndChangeNothing) {
  Floor();
  auto* cc = Player({0, 0, 0});
  Steps(1);
  cc->Move({0, -0.1f, 0});
  Vector3 before = cc->transform().position();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(cc->Move({nan, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(cc->Move({0, std::numeric_limits<float>::infinity(), 0}), CollisionFlags::None);
  EXPECT_EQ(cc->transform().position(), before);
  EXPECT_TRUE(engine_.log().ContainsSubstring("refused"));

  cc->setEnabled(false);
  EXPECT_EQ(cc->Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(cc->transform().position(), before);
  EXPECT_TRUE(engine_.log().ContainsSubstring("inactive character controller"));
}

TEST_F(CharacterControllerTest, RaysAndDynamicBodiesSeeTheController) {
  Floor();
  auto* cc = Player({0, 0, 0});
  engine::GameObject* ball = Ball("Ball", {0, 4, 0}, 0.25f);
  Steps(100);
  // The ball landed on the player's head, not on the floor.
  EXPECT_NEAR(ball->transform().position().y, 2.0f + 0.25f, 0.05f);
  auto hit = physics().Raycast({3, 1, 0}, {-1, 0, 0}, 10);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider, cc);
  // From inside its own capsule (the player's view), a ray does not see it.
  auto view = physics().Raycast({0, 1.6f, 0}, {1, 0, 0}, 10);
  EXPECT_FALSE(view);
}

// Resting moves that are answered from the last one must say exactly what the sweeps would have
// said. Two identical worlds run the same script, one controller reusing resting moves and one
// sweeping every time; between the long rests the script changes everything the sweeps could
// see (the floor moved, disabled, made a trigger; a box pushed into the capsule; a ball dropped
// on it; a walk; a new skin width; a tool carried into the capsule), and every step both must
// report the same to the last bit. All the while a tool is carried about across the room and the
// body turns on the spot: neither is within reach of the sweeps, so the rests are still reused.
class RestingMoveTwin {
 public:
  explicit RestingMoveTwin(const engine::EngineOptions& options) : engine(options) {
    engine.log().StartCapture();
    floor = engine.CreateGameObject("Floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floorBox = floor->AddComponent<engine::BoxCollider>();
    floorBox->setSize({40, 1, 40});
    auto* o = engine.CreateGameObject("Player");
    o->transform().setPosition({0, 1.2f, 0});
    controller = o->AddComponent<engine::CharacterController>();
    controller->setRadius(0.5f);
    controller->setHeight(2.0f);
    walker = o->AddComponent<Walker>();
    probe = o->AddComponent<ContactProbe>();
    body = o;
    tool = engine.CreateGameObject("Tool");
    tool->AddComponent<engine::BoxCollider>()->setSize({0.3f, 0.3f, 0.3f});
  }

  void Script(int step) {
    const float turn = static_cast<float>(step % 90);
    body->transform().setRotation(engine::Quaternion::Euler(0, turn, 0));
    // Steps 300 to 309: the tool is carried into the capsule's side, which pushes the capsule.
    tool->transform().setPosition(step >= 300 && step < 310
                                      ? engine::Vector3{0.5f, 1.0f, 0}
                                      : engine::Vector3{12 + turn / 10, 1, 4});
    switch (step) {
      case 60:
        floor->transform().setPosition({0, -0.4f, 0});
        break;
      case 100: {
        auto* box = engine.CreateGameObject("Crate");
        box->transform().setPosition({0.6f, 0.3f, 0});
        box->AddComponent<engine::BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
        break;
      }
      case 140:
        floorBox->setEnabled(false);
        break;
      case 146:
        floorBox->setEnabled(true);
        floor->transform().setPosition({0, -1.5f, 0});
        break;
      case 180: {
        auto* ball = engine.CreateGameObject("Ball");
        ball->transform().setPosition({0.2f, 3.5f, 0});
        ball->AddComponent<engine::SphereCollider>()->setRadius(0.3f);
        ball->AddComponent<engine::Rigidbody>();
        break;
      }
      case 230:
        walker->walk = {1.5f, 0, 0};
        break;
      case 250:
        walker->walk = {};
        break;
      case 290:
        controller->setSkinWidth(0.05f);
        break;
      case 330:
        floorBox->setIsTrigger(true);
        break;
      default:
        break;
    }
  }

  engine::Engine engine;
  engine::GameObject* floor;
  engine::BoxCollider* floorBox;
  engine::CharacterController* controller;
  Walker* walker;
  ContactProbe* probe;
  engine::GameObject* body;
  engine::GameObject* tool;
};

TEST_F(CharacterControllerTest, ResumedRestingMovesSayWhatTheSweepsWouldHaveSaid) {
  RestingMoveTwin reusing(MakeOptions(dir_));
  RestingMoveTwin sweeping(MakeOptions(dir_));
  sweeping.controller->setReusesRestingMoves(false);
  auto step = [](RestingMoveTwin& t) {
    double target = t.engine.time().fixedTime + engine::Time::kFixedDeltaTime - 1e-6;
    while (t.engine.time().fixedTime < target) t.engine.Step(engine::Time::kFixedDeltaTime / 2);
  };
  for (int i = 0; i < 360; ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    reusing.Script(i);
    sweeping.Script(i);
    step(reusing);
    step(sweeping);
    const engine::CharacterController& a = *reusing.controller;
    const engine::CharacterController& b = *sweeping.controller;
    ASSERT_EQ(a.transform().position(), b.transform().position());
    ASSERT_EQ(a.collisionFlags(), b.collisionFlags());
    ASSERT_EQ(a.velocity(), b.velocity());
    ASSERT_EQ(reusing.probe->events, sweeping.probe->events);
    ASSERT_EQ(reusing.probe->hits.size(), sweeping.probe->hits.size());
    for (std::size_t h = 0; h < reusing.probe->hits.size(); ++h) {
      const auto& x = reusing.probe->hits[h];
      const auto& y = sweeping.probe->hits[h];
      ASSERT_EQ(x.point, y.point);
      ASSERT_EQ(x.normal, y.normal);
      ASSERT_EQ(x.moveDirection, y.moveDirection);
      ASSERT_EQ(x.moveLength, y.moveLength);
      ASSERT_EQ(x.controller, a.gameObject().GetComponent<engine::CharacterController>());
    }
  }
  // The script ends with the floor a trigger: the controller fell through it.
  EXPECT_FALSE(reusing.controller->isGrounded());
  // Most steps were rests, and they were answered without sweeping.
  EXPECT_GT(reusing.controller->reusedMoves(), 120);
  EXPECT_EQ(sweeping.controller->reusedMoves(), 0);
}

}  // namespace
}  // namespace enginetest
