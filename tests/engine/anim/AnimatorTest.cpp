/*
 * Drives an animator frame by frame through small clips and compares the object's transform with
 * values worked out from the keys. The fixture builds clips, puts them in a controller as states
 * joined by a transition, and hands that to the animator; stepping the engine then moves the
 * state's time on and writes the pose. One test samples a clip directly, and another builds its
 * controller from JSON text.
 */
#include <gtest/gtest.h>

#include "engine/ExpectNear.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/EngineFixture.h"

namespace {

using namespace engine;

using enginetest::ExpectNear;

// A part that slides up off its tank (default state) and back down on "Assembly".
class AnimatorTest : public enginetest::EngineTest {
 protected:
  AnimatorTest() {
    auto takeOff = AnimationClip::Create("TakeOff");
    // Rises 2 units in 1 s, while PutBack falls them in 0.5 s, so the expected heights are 2 * t
    // in Off and 2 - 4 * t in On.
    takeOff->AddPositionKeys("", {{0, {0, 0, 0}}, {1, {0, 2, 0}}});
    auto putBack = AnimationClip::Create("PutBack");
    putBack->AddPositionKeys("", {{0, {0, 2, 0}}, {0.5f, {0, 0, 0}}});
    controller = AnimatorController::Create("Part");
    controller->AddState("Off", takeOff).AddState("On", putBack);
    // The only transition here: On has no way out, which the trigger test relies on.
    controller->AddTransition("Off", "Assembly", "On");

    part = engine_.CreateGameObject("part");
    animator = part->AddComponent<Animator>();
    animator->setController(controller);
  }
  // Frames of 1/8 s, exact in binary, so key times are hit exactly.
  void Seconds(double s, double frame = 0.125) {
    // The 1e-9 keeps rounding in t from adding a frame: 0.25 s is two steps, at t = 0 and 0.125.
    for (double t = 0; t < s - 1e-9; t += frame) engine_.Step(frame);
  }
  Vector3 pos() const { return part->transform().localPosition(); }

  std::shared_ptr<AnimatorController> controller;
  GameObject* part;
  Animator* animator;
};

TEST_F(AnimatorTest, DefaultStateInterpolatesKeysAfterUpdateAndHoldsItsEnd) {
  Seconds(0.25);
  EXPECT_EQ(animator->currentState(), "Off");
  ExpectNear(pos(), {0, 0.5f, 0});
  Seconds(0.5);
  ExpectNear(pos(), {0, 1.5f, 0});
  Seconds(1);
  ExpectNear(pos(), {0, 2, 0});
  EXPECT_EQ(animator->currentState(), "Off") << "no transition without the trigger";
}

TEST_F(AnimatorTest, TriggerMovesToItsStateOnceAndIsUsedUp) {
  Seconds(1);
  animator->SetTrigger("Assembly");
  EXPECT_TRUE(animator->IsTriggerSet("Assembly"));
  Seconds(0.25);
  EXPECT_EQ(animator->currentState(), "On");
  EXPECT_FALSE(animator->IsTriggerSet("Assembly"));
  // The frame that takes the trigger already counts for On: after two frames it is 0.25 s into
  // PutBack, at 2 - 4 * 0.25 = 1.
  ExpectNear(pos(), {0, 1, 0});
  Seconds(1);
  ExpectNear(pos(), {0, 0, 0});
  // No transition leaves "On" with this trigger: it stays set and changes nothing.
  animator->SetTrigger("Assembly");
  Seconds(0.25);
  EXPECT_EQ(animator->currentState(), "On");
  EXPECT_TRUE(animator->IsTriggerSet("Assembly"));
}

TEST_F(AnimatorTest, DisabledHoldsThePoseAndReEnablingRestartsTheDefault) {
  Seconds(0.5);
  animator->setEnabled(false);
  Seconds(1);
  ExpectNear(pos(), {0, 1, 0});
  animator->SetTrigger("Assembly");
  animator->setEnabled(true);  // the default state starts again; earlier triggers are gone
  EXPECT_FALSE(animator->IsTriggerSet("Assembly"));
  Seconds(0.25);
  EXPECT_EQ(animator->currentState(), "Off");
  // 0.25 s from the restart; going on from the held 0.5 s would give 1.5.
  ExpectNear(pos(), {0, 0.5f, 0});
  // Enabling then setting the trigger (how a restored part is put back) goes to "On".
  animator->setEnabled(false);
  animator->setEnabled(true);
  animator->SetTrigger("Assembly");
  Seconds(0.125);
  EXPECT_EQ(animator->currentState(), "On");
}

TEST_F(AnimatorTest, PlayJumpsToAStateAndUnknownStatesAreWarnings) {
  // The start is a fraction of the clip: 0.5 of 0.5 s is 0.25 s, and one frame later, at 0.375 s,
  // the height is 2 - 4 * 0.375 = 0.5.
  animator->Play("On", 0.5f);
  Seconds(0.125);
  ExpectNear(pos(), {0, 0.5f, 0});
  animator->Play("Nowhere");
  EXPECT_EQ(animator->currentState(), "On");
  EXPECT_TRUE(engine_.log().ContainsSubstring("no state named Nowhere"));
}

TEST_F(AnimatorTest, PausedGameHoldsAnimation) {
  // Steps keep their length, but a scale of 0 lets no animation time pass; back at 1, the state
  // goes on from 0 s.
  engine_.time().timeScale = 0;
  Seconds(1);
  ExpectNear(pos(), {0, 0, 0});
  engine_.time().timeScale = 1;
  Seconds(0.25);
  ExpectNear(pos(), {0, 0.5f, 0});
}

TEST_F(AnimatorTest, FinishedClipsHandOverThroughExitTransitions) {
  auto flash = AnimationClip::Create("Flash");
  flash->AddScaleKeys("", {{0, {1, 1, 1}}, {0.25f, {2, 2, 2}}});
  auto idle = AnimationClip::Create("Idle");
  idle->loop = true;
  idle->AddEulerKeys("", {{0, {0, 0, 0}}, {1, {0, 360, 0}}});
  auto c = AnimatorController::Create("Tool");
  // An empty trigger name makes a transition that is taken when the clip ends, with no SetTrigger.
  c->AddState("Flash", flash).AddState("Spin", idle).AddTransition("Flash", "", "Spin");
  animator->setController(c);
  Seconds(0.25);
  EXPECT_EQ(animator->currentState(), "Spin");
  // Spin has no scale curve, so the last scale written by Flash stays.
  ExpectNear(part->transform().localScale(), {2, 2, 2});
  Seconds(0.25);
  // Spin started from 0 s at the hand-over, so 0.25 s of a 360-degree turn per second is 90.
  EXPECT_NEAR(part->transform().localEulerAngles().y, 90, 1e-2f);
  Seconds(1);  // looping: a full turn later it is at 90 degrees again
  EXPECT_NEAR(part->transform().localEulerAngles().y, 90, 1e-2f);
}

TEST_F(AnimatorTest, ClipsReachChildPathsWithRotationAndSteppedActiveKeys) {
  GameObject* root = engine_.CreateGameObject("tool");
  GameObject* arm = engine_.CreateGameObject("Arm", &root->transform());
  GameObject* tip = engine_.CreateGameObject("Tip", &arm->transform());
  auto clip = AnimationClip::Create("Swing");
  clip->AddRotationKeys("Arm", {{0, Quaternion::identity()}, {1, Quaternion::Euler(0, 90, 0)}});
  clip->AddActiveKeys("Arm/Tip", {{0, false}, {0.5f, true}});
  // No child has this path; the other curves must still apply when the clip is sampled.
  clip->AddPositionKeys("Missing", {{0, {1, 1, 1}}});
  clip->Sample(*root, 0.5f);
  EXPECT_NEAR(Quaternion::Angle(arm->transform().localRotation(), Quaternion::Euler(0, 45, 0)), 0,
              1e-2f);
  EXPECT_TRUE(tip->activeSelf()) << "a stepped key holds from its own time";
  clip->Sample(*root, 0.49f);
  EXPECT_FALSE(tip->activeSelf());
  // The length is the time of the last key. Without loop a later time is held at that end; with
  // loop it wraps, 2.25 to 0.25.
  EXPECT_EQ(clip->length(), 1);
  EXPECT_EQ(clip->WrapTime(3), 1);
  clip->loop = true;
  EXPECT_NEAR(clip->WrapTime(2.25f), 0.25f, 1e-6f);
}

TEST_F(AnimatorTest, ControllersLoadFromJsonAndBadDataIsRefusedWithAReason) {
  // A key is a time followed by its values. Back has a single key at 0, so its length of 2 comes
  // from the given field, and the default is the second state, so taking the first in the list
  // would fail.
  const char* good = R"({
    "default": "Backward",
    "clips": {
      "Fwd": {"curves": [{"path": "", "property": "position", "keys": [[0, 0, 0, 0], [1, 0, 0, 4]]}]},
      "Back": {"loop": true, "length": 2, "curves": [{"property": "scale", "keys": [[0, 1, 1, 1]]}]}
    },
    "states": [{"name": "Forward", "clip": "Fwd"}, {"name": "Backward", "clip": "Back", "speed": 2}],
    "transitions": [{"from": "Backward", "trigger": "Go", "to": "Forward"}]
  })";
  auto c = AnimatorController::FromJson("Sander", good, engine_.log());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->defaultState(), "Backward");
  EXPECT_EQ(c->FindState("Backward")->clip->length(), 2);
  EXPECT_TRUE(c->FindState("Backward")->clip->loop);
  animator->setController(c);
  animator->SetTrigger("Go");
  Seconds(0.5);
  // The trigger leaves Backward on the first frame, so 0.5 s into Fwd z is half of 4.
  ExpectNear(pos(), {0, 0, 2});

  struct Bad {
    const char* json;
    const char* reason;
  };
  const Bad bad[] = {
      {"[1]", "not a JSON object"},
      {R"({"states": []})", "no states"},
      {R"({"states": [{"name": "A", "clip": "Z"}]})", "unknown clip Z"},
      {R"({"states": [{"name": "A"}], "transitions": [{"to": "B"}]})", "unknown state \"B\""},
      {R"({"states": [{"name": "A"}], "default": "Q"})", "unknown default state"},
      {R"({"clips": {"C": {"curves": [{"property": "wobble", "keys": [[0, 1]]}]}},
           "states": [{"name": "A", "clip": "C"}]})",
       "unknown property \"wobble\""},
      {R"({"clips": {"C": {"curves": [{"property": "position", "keys": [[0, 1]]}]}},
           "states": [{"name": "A", "clip": "C"}]})",
       "needs a time and 3 values"},
  };
  for (const Bad& b : bad) {
    // Without this, a reason logged for an earlier entry could satisfy the check for a later one.
    engine_.log().ClearCapture();
    EXPECT_EQ(AnimatorController::FromJson("X", b.json, engine_.log()), nullptr) << b.json;
    EXPECT_TRUE(engine_.log().ContainsSubstring(b.reason)) << b.reason;
  }
}

}  // namespace
