/*
 * Follows a tool as it is taken to the camera, carried, then thrown or placed on a marker,
 * checking pose, colliders, physics and timing on the way. GameController ties the parts together:
 * it names the camera and the player and holds the current item, which throwing and placing clear
 * again. A transition advances lerpTransition frame by frame until it passes 1, and then
 * itemCondition becomes ready, which is what the tests wait for. They let a few frames pass first
 * so that the player's own set-up is over.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/player/FirstPersonController.h"
#include "game/player/ItemPickandPlace.h"
#include "game/player/Tool.h"
#include "game/shell/GameController.h"

using game::FirstPersonController;
using game::GameController;
using game::ItemPickandPlace;
using game::Tool;
using game::ToolType;

using engine::Quaternion;
using engine::Vector3;
using State = ItemPickandPlace::ItemState;

namespace {

// Compares axis by axis, so a failure shows which one is off. It is reported at these lines and
// not at the call, so the caller has to be found from the test's name.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// A floor, the player's body facing +x with its camera, the session controller that names the
// camera, and a painting gun lying on the floor ahead.
class ItemTest : public enginetest::EngineTest {
 protected:
  ItemTest() {
    // Awake calls wait for the end of the constructor, by which time the controller's camera and
    // player and the gun's settings are filled in.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* floor = engine_.CreateGameObject("floor");
    floor->transform().setPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->setSize({100, 1, 100});

    body_ = engine_.CreateGameObject("player");
    body_->transform().SetPositionAndRotation({0, 1.08f, 0}, Quaternion::Euler(0, 90, 0));
    body_->AddComponent<engine::CharacterController>();
    body_->AddComponent<FirstPersonController>();
    camera_ = engine_.CreateGameObject("camera", &body_->transform());
    camera_->setTag(engine::Camera::kMainCameraTag);
    camera_->transform().setLocalPosition({0, 0.8f, 0});
    camera_->AddComponent<engine::Camera>();

    game_ = engine_.CreateGameObject("game")->AddComponent<GameController>();
    game_->MainCamera = camera_;
    game_->player = body_;

    item_ = MakeTool("gun", ToolType::PaintingGun, {3, 0.25f, 1});
  }

  Tool* MakeTool(const char* name, ToolType type, Vector3 at) {
    auto* go = engine_.CreateGameObject(name);
    go->transform().setPosition(at);
    go->transform().setLocalScale({1, 1, 1});
    auto* tool = go->AddComponent<Tool>();
    tool->toolType = type;
    // Measured in the camera's own space: a little to the right, a little down and 0.7 ahead.
    tool->pickedPosition = {0.3f, -0.25f, 0.7f};
    tool->pickedAngle = {10, 90, 0};
    tool->camChildScale = 0.4f;
    tool->normalScale = 1.0f;
    tool->throwForceMul = 1.0f;
    go->AddComponent<engine::BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
    go->AddComponent<engine::Rigidbody>();
    // The order of the children matters. The spray must be child 0, which the tests fetch by
    // index, and the grip child 1, which GripCollider relies on.
    auto* spray = engine_.CreateGameObject(std::string(name) + ".spray", &go->transform());
    spray->SetActive(false);
    auto* grip = engine_.CreateGameObject(std::string(name) + ".grip", &go->transform());
    grip->AddComponent<engine::BoxCollider>()->setSize({0.1f, 0.1f, 0.1f});
    return tool;
  }

  void Take(ItemPickandPlace* item) {
    // The item has to be registered as the current one by hand; without it PlaceItem does nothing.
    game_->currentPicketItem = &item->gameObject();
    item->SetObjectToCam();
  }
  void Frames(int n, double dt = 1.0 / 60) {
    for (int i = 0; i < n; ++i) engine_.Step(dt);
  }
  // Runs until the item's transition ends (at most `limit` frames); the frames it took.
  int UntilReady(ItemPickandPlace* item, int limit = 200, double dt = 1.0 / 60) {
    // Steps before it looks, so an item that was ready all along also gives 1. Running out of
    // frames gives -1, which fails every lower bound the tests set.
    for (int i = 1; i <= limit; ++i) {
      engine_.Step(dt);
      if (item->itemCondition == State::ready) return i;
    }
    return -1;
  }
  void LookDown(float degrees) {
    // Turns the camera alone; the body keeps its level heading, which is what the throw test
    // depends on.
    camera_->transform().setLocalRotation(Quaternion::Euler(degrees, 0, 0));
  }
  engine::BoxCollider* GripCollider(ItemPickandPlace* item) {
    return item->transform().GetChild(1)->gameObject().GetComponent<engine::BoxCollider>();
  }

  engine::GameObject* body_;
  engine::GameObject* camera_;
  GameController* game_;
  Tool* item_;
};

TEST_F(ItemTest, TakenItemEasesOutAndRestsExactlyAtItsCarriedPose) {
  Frames(3);  // the body's set-up is done
  Vector3 start = item_->transform().position();
  Take(item_);
  EXPECT_EQ(item_->transform().parent(), &camera_->transform());
  ExpectNear(item_->transform().position(), start);  // re-parenting keeps the world pose
  Vector3 local0 = item_->transform().localPosition();

  // Frames of exactly 1/8 s: lerpTransition goes 0, 0.25, 0.5, 0.75, 1.0 and the frame's move
  // uses the value it held before.
  const double dt = 0.125;
  engine_.Step(dt);
  ExpectNear(item_->transform().localPosition(), local0);
  EXPECT_FLOAT_EQ(item_->lerpTransition, 0.25f);
  engine_.Step(dt);
  // A quarter of the way, although lerpTransition already reads 0.5: the move used the 0.25 left
  // by the frame before.
  Vector3 expected = local0 + (item_->pickedPosition - local0) * 0.25f;
  ExpectNear(item_->transform().localPosition(), expected);
  engine_.Step(dt);
  engine_.Step(dt);
  EXPECT_FLOAT_EQ(item_->lerpTransition, 1.0f);
  EXPECT_EQ(item_->itemCondition, State::picking) << "the end needs lerpTransition above 1";
  // The fifth step brings the progress to 1.25, which is above 1 and ends the transition.
  engine_.Step(dt);
  EXPECT_EQ(item_->itemCondition, State::ready);
  EXPECT_EQ(item_->lerpTransition, 0.0f);
  // Exact equality, not nearness: the item must end on the carried pose itself and not on the last
  // interpolated one.
  EXPECT_EQ(item_->transform().localPosition(), item_->pickedPosition);
  EXPECT_EQ(item_->transform().localRotation(), Quaternion::Euler(item_->pickedAngle).normalized());
  EXPECT_EQ(item_->transform().localScale(), Vector3(0.4f, 0.4f, 0.4f));

  // Carried: kinematic, and invisible to the view ray, which passes through to the floor.
  EXPECT_TRUE(item_->GetComponent<engine::Rigidbody>()->isKinematic());
  EXPECT_FALSE(item_->GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_FALSE(GripCollider(item_)->enabled());
  LookDown(20);
  engine::Transform& cam = camera_->transform();
  Vector3 toItem = (item_->transform().position() - cam.position()).normalized();
  // Aimed straight at the item, so only switched-off colliders let the ray reach the floor behind
  // it.
  auto hit = engine_.Get<engine::PhysicsWorld>().Raycast(cam.position(), toItem, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(&hit->collider->gameObject(), engine_.Find("floor"));
}

TEST_F(ItemTest, TakingLastsAboutHalfASecond) {
  Frames(3);
  Take(item_);
  int frames = UntilReady(item_);
  // Progress grows by 2 a second, 1/30 a frame here: 30 frames reach 1 and the next one passes it.
  // The range leaves room for rounding.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);
}

TEST_F(ItemTest, ThrowWhileLookingDownPushesAlongTheLevelFacing) {
  Frames(3);
  Take(item_);
  UntilReady(item_);
  // If the push followed the camera, only cos 60 = 0.5 of it would be level and v.x would come out
  // near 1 instead of 2.
  LookDown(60);
  Frames(1);
  Vector3 released = item_->transform().position();
  item_->ThrowPickedObjects();
  EXPECT_EQ(item_->transform().parent(), nullptr);
  ExpectNear(item_->transform().position(), released);
  EXPECT_EQ(game_->currentPicketItem, nullptr);
  EXPECT_EQ(item_->itemCondition, State::throwing);
  EXPECT_FALSE(item_->GetComponent<engine::Rigidbody>()->isKinematic());
  EXPECT_TRUE(item_->GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(GripCollider(item_)->enabled());

  engine_.Step(0.02);  // one physics step with the push
  Vector3 v = item_->GetComponent<engine::Rigidbody>()->velocity();
  // 100 N for one 0.02 s step on 1 kg: 2 m/s along the body's facing (+x), nothing upwards.
  EXPECT_NEAR(v.x, 2.0f, 0.05f);
  EXPECT_NEAR(v.z, 0.0f, 1e-3f);
  EXPECT_LE(v.y, 1e-4f);
}

TEST_F(ItemTest, ThrowWithoutForceDropsTheItemWhereItWasReleased) {
  item_->throwForceMul = 0;
  Frames(3);
  Take(item_);
  UntilReady(item_);
  Vector3 released = item_->transform().position();
  item_->ThrowPickedObjects();
  // 1.5 s is ample for the fall from carrying height to the floor.
  Frames(90);
  Vector3 landed = item_->transform().position();
  EXPECT_NEAR(landed.x, released.x, 0.02f);
  EXPECT_NEAR(landed.z, released.z, 0.02f);
  EXPECT_LT(landed.y, released.y - 0.5f);
}

TEST_F(ItemTest, ThrownItemReachesNormalScaleWithinTwoFramesWhileFalling) {
  // Differs from both the carried 0.4 and the usual 1, so the final size can only come from this
  // field.
  item_->normalScale = 1.5f;
  Frames(3);
  Take(item_);
  UntilReady(item_);
  float height = item_->transform().position().y;
  item_->ThrowPickedObjects();
  int frames = UntilReady(item_);
  EXPECT_GE(frames, 1);
  EXPECT_LE(frames, 2);
  EXPECT_EQ(item_->transform().localScale(), Vector3(1.5f, 1.5f, 1.5f));
  Frames(5);
  EXPECT_LT(item_->transform().position().y, height);
}

TEST_F(ItemTest, TakingAnItemMidThrowFliesItBackIntoView) {
  Frames(3);
  Take(item_);
  UntilReady(item_);
  item_->ThrowPickedObjects();
  engine_.Step(1.0 / 60);
  ASSERT_EQ(item_->itemCondition, State::throwing);
  // Remembered before the item is taken again, to show that taking it does not reset the progress
  // to 0.
  float running = item_->lerpTransition;
  ASSERT_GT(running, 0.0f);

  Take(item_);
  Vector3 from = item_->transform().localPosition();
  EXPECT_EQ(item_->itemCondition, State::picking);
  EXPECT_EQ(item_->lerpTransition, running) << "the running progress is kept";
  // The first frame already covers that share of the way back; the rest of the progress runs at
  // the taking rate.
  engine_.Step(1.0 / 60);
  ExpectNear(item_->transform().localPosition(), from + (item_->pickedPosition - from) * running,
             1e-3f);
  // Taking from the start needs about 30 frames. So few are left because the throw had already
  // covered most of the progress.
  EXPECT_LE(UntilReady(item_), 6);
  EXPECT_EQ(item_->transform().parent(), &camera_->transform());
  EXPECT_EQ(item_->transform().localPosition(), item_->pickedPosition);
  EXPECT_TRUE(item_->GetComponent<engine::Rigidbody>()->isKinematic());
}

TEST_F(ItemTest, PaintingGunSprayIsOnOnlyWhileCarried) {
  engine::GameObject& spray = item_->transform().GetChild(0)->gameObject();
  Frames(3);
  Take(item_);
  // The spray comes on at the moment of taking, before the item has arrived, and goes off just as
  // promptly on the throw.
  EXPECT_TRUE(spray.activeSelf());
  UntilReady(item_);
  item_->ThrowPickedObjects();
  EXPECT_FALSE(spray.activeSelf());
}

TEST_F(ItemTest, OtherToolsLeaveChildZeroAloneAndASanderStopsItsAnimatorWhenThrown) {
  Tool* sander = MakeTool("sander", ToolType::SandingTool, {3, 0.25f, -1});
  auto* animator = sander->gameObject().AddComponent<engine::Animator>();
  // Inactive from MakeTool, like the gun's spray, so staying inactive after the take shows that
  // the switch depends on toolType.
  engine::GameObject& child0 = sander->transform().GetChild(0)->gameObject();
  Frames(3);
  Take(sander);
  EXPECT_FALSE(child0.activeSelf());
  UntilReady(sander);
  sander->ThrowPickedObjects();
  EXPECT_FALSE(animator->enabled());
  EXPECT_FALSE(child0.activeSelf());
}

TEST_F(ItemTest, PlacingMovesTheCarriedItemOntoTheMarker) {
  auto* marker = engine_.CreateGameObject("marker");
  // Position, rotation and scale all differ from the item's, so each has to be carried over for
  // the test to pass.
  marker->transform().SetPositionAndRotation({5, 1, 2}, Quaternion::Euler(0, 45, 0));
  marker->transform().setLocalScale({2, 2, 2});
  item_->indicator = {marker};
  item_->currentIndicator = 0;
  Frames(3);
  Take(item_);
  UntilReady(item_);
  item_->PlaceItem();
  EXPECT_EQ(game_->currentPicketItem, nullptr);
  EXPECT_EQ(item_->itemCondition, State::placing);
  EXPECT_TRUE(item_->GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_TRUE(GripCollider(item_)->enabled());
  int frames = UntilReady(item_);
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 32);
  // World poses are compared because the item is still a child of the camera while the marker has
  // no parent.
  ExpectNear(item_->transform().position(), Vector3(5, 1, 2));
  EXPECT_LT(Quaternion::Angle(item_->transform().rotation(), marker->transform().rotation()),
            0.01f);
  EXPECT_EQ(item_->transform().localScale(), Vector3(2, 2, 2));
  // It stays with the camera, kinematic.
  EXPECT_EQ(item_->transform().parent(), &camera_->transform());
  EXPECT_TRUE(item_->GetComponent<engine::Rigidbody>()->isKinematic());
}

TEST_F(ItemTest, PlacingWithoutACarriedItemOrAValidMarkerDoesNothing) {
  auto* marker = engine_.CreateGameObject("marker");
  Frames(3);
  struct Case {
    const char* what;
    bool carried;
    std::vector<engine::Ref<engine::GameObject>> markers;
    int index;
  };
  // With one marker only index 0 is valid, so 1 and -1 are the nearest wrong values on either
  // side.
  const Case cases[] = {
      {"nothing carried", false, {marker}, 0},
      {"no markers", true, {}, 0},
      {"index past the end", true, {marker}, 1},
      {"negative index", true, {marker}, -1},
  };
  for (const Case& c : cases) {
    // Every case sets the whole state by hand, so none depends on what the one before it left
    // behind.
    game_->currentPicketItem = c.carried ? &item_->gameObject() : nullptr;
    item_->indicator = c.markers;
    item_->currentIndicator = c.index;
    item_->itemCondition = State::ready;
    item_->PlaceItem();
    EXPECT_EQ(item_->itemCondition, State::ready) << c.what;
    // A refused placement must also leave the carried item registered; clearing it would lose the
    // item while it is still held.
    EXPECT_EQ(game_->currentPicketItem.get(), c.carried ? &item_->gameObject() : nullptr) << c.what;
  }
}

TEST_F(ItemTest, TransitionCannotFinishWhilePaused) {
  Frames(3);
  Take(item_);
  Frames(5);
  float progress = item_->lerpTransition;
  // With time scaled to zero a frame adds no progress, so even 120 frames, four times what a take
  // needs, change nothing.
  engine_.time().timeScale = 0;
  Frames(120);
  EXPECT_EQ(item_->itemCondition, State::picking);
  EXPECT_EQ(item_->lerpTransition, progress);
  engine_.time().timeScale = 1;
  // UntilReady gives -1 on a timeout, so a positive count means the transition went on from where
  // it stopped and finished.
  EXPECT_GT(UntilReady(item_), 0);
  EXPECT_EQ(item_->transform().localPosition(), item_->pickedPosition);
}

}  // namespace
