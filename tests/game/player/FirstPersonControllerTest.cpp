/*
 * Drives a first-person body through the engine loop in fixed frames and checks walking, looking,
 * jumping, footsteps, camera bob, field of view and pushing of loose bodies. The fixture builds
 * the scene; tests then act through simulated fingers, finger 0 on the joystick and finger 1 on
 * the look pad, and read back transforms, audio counts and controller fields. Most tests call
 * Started first, because movement and look are skipped until the controller has finished its
 * set-up. Angles and distances follow from frame counts and pixel distances, so changing the frame
 * length or the layout changes the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"
#include "game/player/FirstPersonController.h"
#include "platform/controls/OnScreenJoystick.h"
#include "platform/controls/TouchPad.h"
#include "platform/controls/VirtualInput.h"

using game::FirstPersonController;

using engine::Vector2;
using engine::Vector3;

namespace {

// Frame counts convert directly to time: 50 frames are one second.
constexpr double kFrame = 1.0 / 50;
// Left half of the 1280 x 720 screen: the joystick, a 200-pixel disc at (200, 200).
constexpr Vector2 kStickCentre{200, 200};
// Right half: the look pad.
constexpr Vector2 kPadStart{900, 360};

// A floor, the player body with its camera, the movement joystick and the look pad, laid out as
// the workshop does.
class FirstPersonTest : public enginetest::EngineTest {
 protected:
  FirstPersonTest() {
    // Awake calls wait until the constructor ends, so the controller starts with its joystick,
    // clips and camera in place although they are added after it.
    engine::Engine::DeferAwakeScope scope(engine_);
    // Centre at -0.5 with a height of 1 puts the walking surface at y = 0.
    floor_ = Box("floor", {0, -0.5f, 0}, {100, 1, 100});

    auto* canvas = engine_.CreateGameObject("hud");
    // One canvas unit is one screen pixel in this mode, so element positions and finger positions
    // share the same numbers.
    canvas->AddComponent<engine::Canvas>()->scaleMode =
        engine::Canvas::ScaleMode::ConstantPixelSize;
    canvas->AddComponent<engine::RectTransform>();
    // Spans x 640 to 1280 over the full height, clear of the joystick, which spans 100 to 300, so
    // each finger reaches just one control.
    auto* padGo = Element(canvas, "look pad", {960, 360}, {640, 720});
    pad_ = padGo->AddComponent<platform::controls::TouchPad>();
    pad_->horizontalAxisName = "Mouse X";
    pad_->verticalAxisName = "Mouse Y";
    auto* stickGo = Element(canvas, "joystick", kStickCentre, {200, 200});
    stick_ = stickGo->AddComponent<platform::controls::OnScreenJoystick>();

    player_ = engine_.CreateGameObject("player");
    player_->transform().setPosition({0, 1.0f + 0.08f, 0});
    cc_ = player_->AddComponent<engine::CharacterController>();
    source_ = player_->AddComponent<engine::AudioSource>();
    source_->playOnAwake = false;
    fpc_ = player_->AddComponent<FirstPersonController>();
    fpc_->joystick = stick_;
    for (const char* name : {"step0", "step1", "step2", "step3"})
      fpc_->m_FootstepSounds.push_back(engine::AudioClip::Tone(name, 200, 0.1f));
    fpc_->m_JumpSound = engine::AudioClip::Tone("jump", 300, 0.1f);
    fpc_->m_LandSound = engine::AudioClip::Tone("land", 100, 0.1f);

    camera_ = engine_.CreateGameObject("camera", &player_->transform());
    camera_->setTag(engine::Camera::kMainCameraTag);
    camera_->transform().setLocalPosition({0, 0.8f, 0});
    camera_->AddComponent<engine::Camera>();
  }

  engine::GameObject* Box(const char* name, Vector3 position, Vector3 size) {
    auto* go = engine_.CreateGameObject(name);
    go->transform().setPosition(position);
    go->AddComponent<engine::BoxCollider>()->setSize(size);
    return go;
  }
  engine::GameObject* Element(engine::GameObject* canvas, const char* name, Vector2 centre,
                              Vector2 size) {
    auto* go = engine_.CreateGameObject(name, &canvas->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Both anchors sit in the lower-left corner, so the position is measured from there and
    // matches screen coordinates.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    go->AddComponent<engine::Image>();
    return go;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step(kFrame);
  }
  // Runs until the controller has finished its set-up.
  void Started() {
    // Set-up takes more than one frame, so this steps until the flag is set, ten frames at most.
    // The assertion returns from this helper only; the calling test would carry on after a
    // failure.
    for (int i = 0; i < 10 && !fpc_->gamestarted; ++i) engine_.Step(kFrame);
    ASSERT_TRUE(fpc_->gamestarted);
  }
  // Pushes the joystick to a value (x, y) in -1..1 with the finger that holds it.
  void Steer(Vector2 value) {
    // The finger goes down once and afterwards only moves, so repeated calls steer the same touch.
    // A value of 1 is 100 pixels, the disc's radius: {0.5, 0} puts the finger at (250, 200).
    if (!steering_) ui().Press(kStickCentre, 0);
    steering_ = true;
    ui().Move(kStickCentre + value * 100.0f, 0);
  }
  void LetGoOfStick() {
    ui().Release(kStickCentre, 0);
    // Without this reset the next Steer would move a finger that is no longer down.
    steering_ = false;
  }

  float Yaw() const { return player_->transform().eulerAngles().y; }
  // Degrees above the horizon the camera looks.
  float Pitch() const {
    // The height of a unit forward vector is the sine of the pitch. Rounding can push it just past
    // 1, where asin gives NaN, hence the clamp.
    return std::asin(engine::Mathf::Clamp(camera_->transform().forward().y, -1.0f, 1.0f)) *
           engine::Mathf::Rad2Deg;
  }
  int Played(const char* clip) { return engine_.Get<engine::AudioSystem>().PlayCount(clip); }
  // Sums exactly the four clips the fixture registers; a clip added there has to be added here
  // too, or its steps go uncounted.
  int Footsteps() { return Played("step0") + Played("step1") + Played("step2") + Played("step3"); }
  engine::UIEvents& ui() { return engine_.Get<engine::UIEvents>(); }

  engine::GameObject* floor_;
  engine::GameObject* player_;
  engine::GameObject* camera_;
  engine::CharacterController* cc_;
  engine::AudioSource* source_;
  FirstPersonController* fpc_;
  platform::controls::TouchPad* pad_;
  platform::controls::OnScreenJoystick* stick_;
  bool steering_ = false;
};

TEST_F(FirstPersonTest, FirstFrameNeitherMovesNorTurns) {
  Vector3 start = player_->transform().position();
  // Both fingers are already busy during set-up, so any movement or look that slipped through
  // would show in the position or the yaw.
  Steer({0, 1});
  ui().Press(kPadStart, 1);
  engine_.Step(kFrame);
  EXPECT_FALSE(fpc_->gamestarted);
  ui().Move(kPadStart + Vector2{300, 0}, 1);
  engine_.Step(kFrame);
  // Set-up ends after this frame's movement and look have been skipped.
  EXPECT_TRUE(fpc_->gamestarted);
  EXPECT_EQ(player_->transform().position(), start);
  EXPECT_NEAR(Yaw(), 0.0f, 1e-4f);

  Frames(5);  // the same finger keeps pushing: now the body walks
  EXPECT_EQ(FirstPersonController::instance, fpc_);
  EXPECT_GT(player_->transform().position().z, start.z + 0.1f);
}

TEST_F(FirstPersonTest, SwipeOfHundredSixtyPixelsTurnsTheBodyTwentyDegrees) {
  Started();
  ui().Press(kPadStart, 1);
  Frames(2);
  ui().Move(kPadStart + Vector2{160, 0}, 1);
  Frames(3);  // a finger held still afterwards turns nothing more
  EXPECT_NEAR(Yaw(), 20.0f, 1e-3f);
  EXPECT_NEAR(Pitch(), 0.0f, 1e-3f);

  // The same swipe with the sensitivity raised by 1.5 turns 3.5 / 2 as far.
  fpc_->UpdateSensitivity(1.5f);
  // Another 160 pixels, from 160 to 320: 160 * 0.125 * 3.5 / 2 = 35 degrees on top of the first
  // 20.
  ui().Move(kPadStart + Vector2{320, 0}, 1);
  Frames(3);
  EXPECT_NEAR(Yaw(), 20.0f + 35.0f, 1e-3f);
}

// The view turns in proportion to the drag, 0.125 degrees a pixel at the default sensitivity,
// whether a frame brings the finger's travel in one movement or in several (a mouse or a finger
// reports many small ones a frame).
TEST_F(FirstPersonTest, TurnIsProportionalToTheWholeDragOfAFrame) {
  Started();
  ui().Press(kPadStart, 1);
  Frames(2);
  float expected = 0, x = 0;
  // Each pair is a frame's total travel and the number of movements it is split into. The first
  // two both cover 8 pixels, in one movement and in eight, and each must add 1 degree. All six add
  // up to 776 pixels or 97 degrees, so the yaw does not wrap around.
  for (const auto& [pixels, pieces] :
       {std::pair{8.0f, 1}, {8.0f, 8}, {160.0f, 1}, {160.0f, 5}, {40.0f, 2}, {400.0f, 10}}) {
    // Counting from 1 to pieces makes the last movement end exactly at x + pixels, where the next
    // drag begins.
    for (int i = 1; i <= pieces; ++i)
      ui().Move(kPadStart + Vector2{x + pixels * static_cast<float>(i) / pieces, 0}, 1);
    x += pixels;
    Frames(1);
    expected += pixels * 0.125f;
    EXPECT_NEAR(Yaw(), expected, 1e-3f) << pixels << " px in " << pieces << " movements";
  }
}

TEST_F(FirstPersonTest, SensitivityIsAddedToTheStartingValues) {
  Started();
  fpc_->UpdateSensitivity(1.5f);
  EXPECT_FLOAT_EQ(fpc_->m_MouseLook.XSensitivity, 3.5f);
  EXPECT_FLOAT_EQ(fpc_->m_MouseLook.YSensitivity, 3.5f);
  // The argument is added to the starting value of 2, not to the current one: after 1.5 gave 3.5,
  // passing 0 goes back to 2 instead of staying at 3.5.
  fpc_->UpdateSensitivity(0);
  EXPECT_FLOAT_EQ(fpc_->m_MouseLook.XSensitivity, 2.0f);
  EXPECT_FLOAT_EQ(fpc_->m_MouseLook.YSensitivity, 2.0f);
}

TEST_F(FirstPersonTest, CameraPitchStaysWithinNinetyDegrees) {
  Started();
  fpc_->UpdateSensitivity(4);  // 100 pixels turn 37.5 degrees
  for (float direction : {1.0f, -1.0f}) {
    // Starts near one edge so that six moves of 100 pixels stay on the 720-pixel screen: upwards
    // from 50 to 650, downwards from 670 to 70.
    Vector2 from{900, direction > 0 ? 50.0f : 670.0f};
    ui().Press(from, 1);
    Frames(1);
    // Six moves ask for 225 degrees. The second pass begins at +90, and 225 is still more than the
    // 180 needed to reach the opposite limit.
    for (int i = 1; i <= 6; ++i) {
      ui().Move(from + Vector2{0, direction * 100.0f * static_cast<float>(i)}, 1);
      Frames(1);
      EXPECT_LE(std::fabs(Pitch()), 90.0f + 1e-3f);
      // Never over the top: the camera's up stays on the body's upper side.
      EXPECT_GE(camera_->transform().up().y, -1e-4f);
    }
    EXPECT_NEAR(Pitch(), direction * 90.0f, 0.01f);
    ui().Release(from, 1);
    Frames(1);
  }
}

TEST_F(FirstPersonTest, WalksAtWalkingSpeedAlongItsFacingAndPlaysFootsteps) {
  // With this heading, forward on the stick has to show up as travel in x; movement along the
  // world's z would fail the checks below.
  player_->transform().setEulerAngles({0, 90, 0});  // facing +x
  Started();
  Vector3 start = player_->transform().position();
  Steer({0, 1});
  // Just over one second, so the distance travelled is about the walking speed in number.
  Frames(51);
  Vector3 moved = player_->transform().position() - start;
  EXPECT_NEAR(moved.x, fpc_->m_WalkSpeed, 0.35f);
  EXPECT_NEAR(moved.z, 0.0f, 0.05f);
  EXPECT_NEAR(moved.y, 0.0f, 0.05f);
  EXPECT_TRUE(cc_->isGrounded());
  EXPECT_GE(Footsteps(), 2);

  LetGoOfStick();
  Frames(2);
  Vector3 stopped = player_->transform().position();
  Frames(10);
  EXPECT_NEAR((player_->transform().position() - stopped).magnitude(), 0.0f, 1e-3f);
}

TEST_F(FirstPersonTest, HalfTiltWalksAtFullSpeedAndSidewaysFollowsTheRight) {
  Started();
  Vector3 start = player_->transform().position();
  Steer({0.5f, 0});
  // The half in the expected distance comes from time, 26 frames being 0.52 s, and not from the
  // tilt. If half tilt also halved the speed, the body would cover only about a quarter of
  // m_WalkSpeed.
  Frames(26);
  Vector3 moved = player_->transform().position() - start;
  EXPECT_NEAR(moved.x, fpc_->m_WalkSpeed * 0.5f, 0.3f);
  EXPECT_NEAR(moved.z, 0.0f, 0.05f);
}

TEST_F(FirstPersonTest, WallStopsTheBody) {
  // The near face lies at z = 3 - 0.5 = 2.5. The checks add the body's radius to its position, so
  // it is the front of the body that must stop there, not its centre.
  Box("wall", {0, 1, 3}, {10, 2, 1});
  Started();
  Steer({0, 1});
  Frames(100);
  float front = player_->transform().position().z + cc_->radius();
  EXPECT_LE(front, 2.5f + 1e-3f);
  EXPECT_GT(front, 2.3f);
}

TEST_F(FirstPersonTest, FootstepsFollowTheSwitchButLandingStillSounds) {
  fpc_->isMusicOnFootStep = false;
  player_->transform().setPosition({0, 3, 0});  // starts in the air
  Started();
  Frames(60);
  EXPECT_TRUE(cc_->isGrounded());
  EXPECT_EQ(Played("land"), 1);
  Steer({0, 1});
  Frames(100);
  EXPECT_EQ(Footsteps(), 0);

  // Switched on in mid-walk: footsteps must return without the controller being started again.
  fpc_->isMusicOnFootStep = true;
  Frames(100);
  EXPECT_GE(Footsteps(), 2);
}

TEST_F(FirstPersonTest, FootstepNeverRepeatsTheClipJustPlayed) {
  Started();
  Steer({0, 1});
  Frames(400);
  std::vector<std::string> steps;
  // Keeps just the one-shot clips, in playing order, so that neighbours in the list were played
  // one after the other.
  for (const auto& r : engine_.Get<engine::AudioSystem>().history())
    if (r.kind == engine::AudioRecord::Kind::OneShot) steps.push_back(r.clip);
  ASSERT_GE(steps.size(), 5u);
  for (std::size_t i = 1; i < steps.size(); ++i) EXPECT_NE(steps[i], steps[i - 1]) << i;
}

TEST_F(FirstPersonTest, JumpRisesFallsAndLandsWithItsSounds) {
  Started();
  Frames(5);
  ASSERT_TRUE(cc_->isGrounded());
  // Settling on the floor at start-up can play the landing clip too; clearing makes the exact
  // counts below cover this one jump.
  engine_.Get<engine::AudioSystem>().ClearHistory();
  float ground = player_->transform().position().y;

  engine_.Get<platform::controls::VirtualInput>().SetButtonDown("Jump");
  Frames(1);
  engine_.Get<platform::controls::VirtualInput>().SetButtonUp("Jump");
  float peak = ground;
  // A body that never jumped would also end up grounded at its old height, so the loop records
  // whether it really left the floor.
  bool left = false;
  for (int i = 0; i < 100; ++i) {
    Frames(1);
    peak = std::max(peak, player_->transform().position().y);
    left = left || !cc_->isGrounded();
  }
  EXPECT_TRUE(left);
  // v^2 / 2g with gravity doubled: 10^2 / (2 * 19.62) is about 2.5.
  EXPECT_NEAR(peak - ground, 2.5f, 0.3f);
  EXPECT_TRUE(cc_->isGrounded());
  EXPECT_NEAR(player_->transform().position().y, ground, 0.02f);
  EXPECT_FALSE(fpc_->m_Jumping);
  EXPECT_EQ(Played("jump"), 1);
  EXPECT_EQ(Played("land"), 1);
}

TEST_F(FirstPersonTest, LandingDipsTheCameraAndItComesBack) {
  player_->transform().setPosition({0, 2, 0});
  Started();
  float lowest = 10;
  for (int i = 0; i < 50; ++i) {
    // The dip is brief, so the lowest point is tracked frame by frame; a look at the end alone
    // would find the camera already back at 0.8.
    Frames(1);
    lowest = std::min(lowest, camera_->transform().localPosition().y);
  }
  EXPECT_LT(lowest, 0.8f - 0.05f);
  // The dip may go no deeper than BobAmount below the camera's set-up height.
  EXPECT_GE(lowest, 0.8f - fpc_->m_JumpBob.BobAmount - 1e-4f);
  EXPECT_NEAR(camera_->transform().localPosition().y, 0.8f, 1e-4f);
}

TEST_F(FirstPersonTest, HeadBobsWhileWalkingAroundTheSetUpPosition) {
  Started();
  Frames(40);  // the start-up landing dip is over
  Steer({0, 1});
  // The starting values lie outside the expected range, so the first sample replaces both lo and
  // hi.
  float lo = 10, hi = -10, side = 0;
  for (int i = 0; i < 150; ++i) {
    Frames(1);
    Vector3 p = camera_->transform().localPosition();
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
    side = std::max(side, std::fabs(p.x));
  }
  EXPECT_GT(hi - lo, 0.1f);
  EXPECT_LE(hi, 0.8f + fpc_->m_HeadBob.VerticalBobRange + 0.02f);
  EXPECT_GT(side, 0.02f);
  LetGoOfStick();
  Frames(5);
  EXPECT_NEAR(camera_->transform().localPosition().y, 0.8f, 1e-4f);
}

TEST_F(FirstPersonTest, SwitchingToRunningWhileMovingKicksTheFieldOfViewAndBack) {
  Started();
  auto* cam = camera_->GetComponent<engine::Camera>();
  const float base = cam->fieldOfView;
  // The body must already be moving when m_IsWalking flips, as the kick is expected for a change
  // of pace under way.
  Steer({0, 1});
  Frames(10);
  Vector3 before = player_->transform().position();
  fpc_->m_IsWalking = false;
  Frames(25);
  EXPECT_GT(cam->fieldOfView, base);
  Frames(50);
  EXPECT_NEAR(cam->fieldOfView, base + fpc_->m_FovKick.FOVIncrease, 0.05f);
  // Running covers the ground at the running speed: 75 frames of 1/50 s.
  float covered = player_->transform().position().z - before.z;
  // 1.5 s at full running speed would cover 1.5 * m_RunSpeed; the check asks for 0.375 of that, a
  // loose lower bound.
  EXPECT_GT(covered, 1.5f * fpc_->m_RunSpeed * 0.75f * 0.5f);

  fpc_->m_IsWalking = true;
  Frames(60);
  EXPECT_NEAR(cam->fieldOfView, base, 1e-4f);
}

TEST_F(FirstPersonTest, PushesALooseBodyItWalksInto) {
  // Rests on the floor, 0.5 above it with a height of 1, and its near face is at z = 2.
  auto* crate = Box("crate", {0, 0.5f, 2.5f}, {1, 1, 1});
  auto* body = crate->AddComponent<engine::Rigidbody>();
  Started();
  Steer({0, 1});
  Frames(40);
  EXPECT_GT(body->velocity().z, 0.0f);
  Frames(60);
  // Kept walking into, it is shoved along ahead of the player.
  EXPECT_GT(crate->transform().position().z, 3.5f) << crate->transform().position().z;
  // The centres stay within 1.2 of each other, so the crate is pushed along and not flung away.
  EXPECT_LT(crate->transform().position().z - player_->transform().position().z, 1.2f);
}

TEST_F(FirstPersonTest, KinematicBodyIsNotPushed) {
  auto* crate = Box("crate", {0, 0.5f, 2.5f}, {1, 1, 1});
  // The same crate in the same place as in the pushing test; being kinematic is the only
  // difference.
  crate->AddComponent<engine::Rigidbody>()->setIsKinematic(true);
  Started();
  Steer({0, 1});
  Frames(40);
  EXPECT_NEAR(crate->transform().position().z, 2.5f, 1e-4f);
}

TEST_F(FirstPersonTest, MissingCharacterControllerIsReportedAndNothingMoves) {
  // This object gets no character controller, so its set-up must not complete: the flag stays
  // false and the log names the object.
  auto* ghost = engine_.CreateGameObject("ghost")->AddComponent<FirstPersonController>();
  Frames(5);
  EXPECT_FALSE(ghost->gamestarted);
  EXPECT_TRUE(engine_.log().Contains(
      "FirstPersonController on ghost has no character controller; the player cannot move"));
}

}  // namespace
