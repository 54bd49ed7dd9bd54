#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/lib/DesktopControls.h"
#include "app/lib/GameSetup.h"
#include "app/lib/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/player/FirstPersonController.h"
#include "game/ui/UIController.h"

using game::FirstPersonController;
using game::UIController;

namespace {

using app::DesktopControls;
using engine::KeyCode;
using engine::Vector2;
using engine::Vector3;
using Button = DesktopControls::MouseButton;

// The real game in its workshop, played with a desktop's keyboard and mouse.
class DesktopControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "tw-desk-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(t.data()));
    dir_ = t;
    app::CommandLine cl;
    cl.dataDir = dir_;
    cl.quiet = true;
    runner_ = std::make_unique<app::ScenarioRunner>(
        cl, [cl](engine::Engine& e, std::string& err) { return app::SetUpGame(e, cl, err); }, out_);
    runner_->CaptureLog(false);
    ASSERT_TRUE(runner_->Do("start"));
    runner_->Frames(5);
    ASSERT_TRUE(runner_->Do("press OnPressPlay"));
    runner_->Wait(3);
    ASSERT_EQ(runner_->Ask("scene"), "1") << out_.str();
    controls_ = std::make_unique<DesktopControls>(engine());
  }
  void TearDown() override {
    controls_.reset();
    runner_.reset();
    std::filesystem::remove_all(dir_);
  }

  engine::Engine& engine() { return *runner_->engine(); }
  engine::Transform& body() { return game::FirstPersonController::instance->transform(); }
  float Yaw() { return body().eulerAngles().y; }
  void Frames(int n) { runner_->Frames(n); }

  std::string dir_;
  std::ostringstream out_;
  std::unique_ptr<app::ScenarioRunner> runner_;
  std::unique_ptr<DesktopControls> controls_;
};

// The signed difference b - a of two headings, in -180..180 degrees.
float Turned(float a, float b) {
  float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
  return d;
}

TEST_F(DesktopControlsTest, MovementKeysWalkTheWayTheyPointThroughTheJoystick) {
  struct Case {
    std::vector<KeyCode> keys;
    float forward, right;  // expected signs of the walk along the body's axes
  };
  const Case cases[] = {
      {{KeyCode::W}, 1, 0},
      {{KeyCode::S}, -1, 0},
      {{KeyCode::A}, 0, -1},
      {{KeyCode::RightArrow}, 0, 1},
      {{KeyCode::UpArrow, KeyCode::D}, 1, 1},
  };
  for (const Case& c : cases) {
    Vector3 start = body().position();
    Vector3 fwd = body().forward(), right = body().right();
    for (KeyCode k : c.keys) EXPECT_TRUE(controls_->KeyDown(k));
    Frames(30);
    EXPECT_TRUE(controls_->walking());
    for (KeyCode k : c.keys) controls_->KeyUp(k);
    Frames(5);
    EXPECT_FALSE(controls_->walking());
    Vector3 moved = body().position() - start;
    float along = Vector3::Dot(moved, fwd), across = Vector3::Dot(moved, right);
    auto sign = [](float v) { return std::fabs(v) < 0.05f ? 0.0f : (v > 0 ? 1.0f : -1.0f); };
    EXPECT_EQ(sign(along), c.forward) << "forward " << along;
    EXPECT_EQ(sign(across), c.right) << "right " << across;
    // Let go: standing still afterwards.
    Vector3 rest = body().position();
    Frames(10);
    EXPECT_LT((body().position() - rest).magnitude(), 0.01f);
  }
}

TEST_F(DesktopControlsTest, RightButtonLooksAndAOneFrameFlickTurnsItsWholeDistance) {
  // At the default sensitivities (the view's 2, the pad's 1, nothing added by the settings
  // slider) a pixel of look-pad travel turns the body an eighth of a degree: a 160-pixel flick
  // within one frame is 20 degrees, in that frame.
  game::FirstPersonController::instance->UpdateSensitivity(0);
  EXPECT_TRUE(controls_->MouseDown(Button::Right, {900, 400}));
  Frames(1);
  ASSERT_TRUE(controls_->looking());
  float before = Yaw();
  controls_->MouseMotion({160, 0});
  Frames(1);
  EXPECT_NEAR(Turned(before, Yaw()), 20.0f, 0.05f);
  Frames(3);  // held still: no more turning
  EXPECT_NEAR(Turned(before, Yaw()), 20.0f, 0.05f);
  // A slow drag over several frames adds up to its whole distance too, its last frame included.
  before = Yaw();
  for (int i = 0; i < 4; ++i) {
    controls_->MouseMotion({-20, 0});
    Frames(1);
  }
  EXPECT_TRUE(controls_->MouseUp(Button::Right, {900, 400}));
  Frames(2);
  EXPECT_NEAR(Turned(before, Yaw()), -10.0f, 0.05f);
  controls_->MouseMotion({300, 0});  // not looking: the mouse only moves
  Frames(2);
  EXPECT_NEAR(Turned(before, Yaw()), -10.0f, 0.05f);
}

TEST_F(DesktopControlsTest, SprayHeldByMouseOrSpaceWhileTheViewTurns) {
  // Nothing to spray with: Space and the left button are not taken, the left button stays a
  // finger for the on-screen buttons.
  EXPECT_FALSE(controls_->KeyDown(KeyCode::Space));
  EXPECT_FALSE(controls_->MouseDown(Button::Left, {900, 400}));
  ASSERT_TRUE(runner_->Do("look \"Sanding Tool\""));
  controls_->KeyDown(KeyCode::E);
  Frames(40);
  ASSERT_EQ(runner_->Ask("carried"), "Sanding Tool");
  auto* ui = game::UIController::instance.get();
  ASSERT_TRUE(ui);

  // Degrees of turn per pixel of look-pad travel at the view's sensitivity.
  const float perPixel = 0.0625f * game::FirstPersonController::instance->m_MouseLook.XSensitivity;
  for (bool bySpace : {true, false}) {
    bool taken = bySpace ? controls_->KeyDown(KeyCode::Space)
                         : controls_->MouseDown(Button::Left, {900, 400});
    EXPECT_TRUE(taken);
    controls_->MouseDown(Button::Right, {900, 400});
    Frames(2);
    EXPECT_TRUE(ui->rustButtonPressed) << bySpace;
    float before = Yaw();
    for (int i = 0; i < 10; ++i) {
      controls_->MouseMotion({8, 0});
      Frames(1);
    }
    EXPECT_TRUE(ui->rustButtonPressed) << "the spray runs on while the view turns";
    EXPECT_NEAR(Turned(before, Yaw()), 80 * perPixel, 0.05f);
    controls_->MouseUp(Button::Right, {900, 400});
    if (bySpace)
      controls_->KeyUp(KeyCode::Space);
    else
      EXPECT_TRUE(controls_->MouseUp(Button::Left, {900, 400}));
    Frames(2);
    EXPECT_FALSE(ui->rustButtonPressed) << bySpace;
  }
}

// The jump button beside the stick and the J key both lift the body off the floor once per press:
// a key held down is one jump, and the body lands again.
TEST_F(DesktopControlsTest, JumpKeyAndJumpButtonLiftTheBodyOncePerPress) {
  auto highest = [&](int frames) {
    float top = body().position().y;
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      top = std::max(top, body().position().y);
    }
    return top;
  };
  Frames(10);
  const float floor = body().position().y;
  EXPECT_LT(highest(30) - floor, 0.01f) << "standing still does not rise";

  ASSERT_TRUE(controls_->KeyDown(KeyCode::J));
  EXPECT_TRUE(controls_->jumping());
  const float hop = highest(90) - floor;
  EXPECT_GT(hop, 0.3f) << "the J key jumps";
  EXPECT_LT(hop, 0.8f) << "a person's hop, not a leap onto the tank";
  EXPECT_NEAR(body().position().y, floor, 0.02f) << "and lands";
  EXPECT_LT(highest(60) - floor, 0.01f) << "held, it does not jump again";
  EXPECT_TRUE(controls_->KeyUp(KeyCode::J));
  EXPECT_FALSE(controls_->jumping());

  ASSERT_TRUE(runner_->Do("down Jump"));
  EXPECT_GT(highest(90) - floor, 0.3f) << "the on-screen button jumps";
  ASSERT_TRUE(runner_->Do("up Jump"));
  Frames(20);
  EXPECT_NEAR(body().position().y, floor, 0.02f);
}

TEST_F(DesktopControlsTest, EscapePausesAndResumes) {
  EXPECT_TRUE(controls_->KeyDown(KeyCode::Escape));
  controls_->KeyUp(KeyCode::Escape);
  Frames(3);
  EXPECT_EQ(runner_->Ask("timescale"), "0");
  EXPECT_TRUE(controls_->KeyDown(KeyCode::Escape));
  Frames(3);
  EXPECT_EQ(runner_->Ask("timescale"), "1");
}

// The scenario language drives the same controls: keys held over frames, mouse buttons at a
// point or the centre, and mouse movement.
TEST_F(DesktopControlsTest, ScenarioCommandsHoldKeysAndPlayTheMouse) {
  game::FirstPersonController::instance->UpdateSensitivity(0);
  Vector3 start = body().position();
  Vector3 fwd = body().forward();
  ASSERT_TRUE(runner_->Do("hold-key W 0.5"));
  Frames(5);
  const float walked = Vector3::Dot(body().position() - start, fwd);
  EXPECT_GT(walked, 0.3f) << "half a second of W walks forward";
  Vector3 rest = body().position();
  Frames(10);
  EXPECT_LT((body().position() - rest).magnitude(), 0.01f) << "hold-key lets go";

  // Held over several commands: down, frames, up.
  start = body().position();
  ASSERT_TRUE(runner_->Do("key-down D"));
  ASSERT_TRUE(runner_->Do("frames 20"));
  Vector3 sideways = body().position() - start;
  ASSERT_TRUE(runner_->Do("key-up D"));
  EXPECT_GT(Vector3::Dot(sideways, body().right()), 0.1f);

  // The right button looks: a mouse-move of 160 pixels turns the body 20 degrees.
  float before = Yaw();
  ASSERT_TRUE(runner_->Do("mouse-down right"));
  ASSERT_TRUE(runner_->Do("mouse-move 160 0"));
  EXPECT_NEAR(Turned(before, Yaw()), 20.0f, 0.05f);
  ASSERT_TRUE(runner_->Do("mouse-up right 640 360"));
  ASSERT_TRUE(runner_->Do("mouse-move 160 0"));
  EXPECT_NEAR(Turned(before, Yaw()), 20.0f, 0.05f) << "without the button the mouse only moves";

  // With the sander in hand the left button held over the view runs the spray, and Space too.
  ASSERT_TRUE(runner_->Do("look \"Sanding Tool\""));
  ASSERT_TRUE(runner_->Do("key-down E"));
  ASSERT_TRUE(runner_->Do("key-up E"));
  Frames(40);
  ASSERT_EQ(runner_->Ask("carried"), "Sanding Tool");
  auto* ui = game::UIController::instance.get();
  ASSERT_TRUE(ui);
  ASSERT_TRUE(runner_->Do("mouse-down left 900 400"));
  EXPECT_TRUE(ui->rustButtonPressed);
  ASSERT_TRUE(runner_->Do("mouse-up left 900 400"));
  Frames(1);
  EXPECT_FALSE(ui->rustButtonPressed);
  ASSERT_TRUE(runner_->Do("key-down Space"));
  EXPECT_TRUE(ui->rustButtonPressed);
  ASSERT_TRUE(runner_->Do("key-up Space"));
  Frames(1);
  EXPECT_FALSE(ui->rustButtonPressed);

  // Bad arguments are script errors, not silent no-ops.
  for (const char* line : {"mouse-down middle", "mouse-move 1", "hold-key W soon",
                           "key-down NoSuchKey", "mouse-up left 10"})
    EXPECT_FALSE(runner_->Do(line)) << line;
}

}  // namespace
