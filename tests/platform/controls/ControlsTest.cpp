/*
 * Drives the on-screen controls with simulated fingers and checks what they publish as virtual
 * axes and buttons. A test places elements on the canvas, sends Press, Move or Release through
 * UIEvents, and runs a frame before it reads VirtualInput or the control. Where no frame runs
 * between a call and its check, as after DisbaleTouch, OnpointerUpTutorial or SetActive, the call
 * itself has to take effect at once.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"
#include "platform/controls/ButtonHandler.h"
#include "platform/controls/Joystick.h"
#include "platform/controls/OnScreenJoystick.h"
#include "platform/controls/TouchPad.h"
#include "platform/controls/VirtualInput.h"

using engine::Vector2;
using platform::controls::VirtualInput;

namespace {

// A pixel-exact canvas covering the 1280 x 720 screen, and controls on it driven by the same
// pointer path a finger takes.
class ControlsTest : public enginetest::EngineTest {
 protected:
  // Constant pixel size keeps the numbers passed to Element in the same units as the pointer
  // positions. The canvas must exist before the first Element call, which parents to it by
  // default.
  ControlsTest() {
    canvas_ = engine_.CreateGameObject("canvas");
    auto* c = canvas_->AddComponent<engine::Canvas>();
    c->scaleMode = engine::Canvas::ScaleMode::ConstantPixelSize;
    canvas_->AddComponent<engine::RectTransform>();
  }

  // An element whose rectangle is `size` pixels, centred at `centre`.
  engine::GameObject* Element(const char* name, Vector2 centre, Vector2 size,
                              engine::GameObject* parent = nullptr) {
    auto* go = engine_.CreateGameObject(name, &(parent ? parent : canvas_)->transform());
    auto* rt = go->AddComponent<engine::RectTransform>();
    // Anchored to the canvas corner at the origin, anchoredPosition is the screen position itself.
    // Equal minimum and maximum anchors make sizeDelta the full size, not an amount added to the
    // parent's.
    rt->anchorMin = rt->anchorMax = {0, 0};
    if (parent) rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
    // A child ignores `centre`: it has no offset from its anchor in the middle of the parent.
    rt->anchoredPosition = parent ? Vector2{} : centre;
    rt->sizeDelta = size;
    go->AddComponent<engine::Image>();
    return go;
  }

  engine::UIEvents& ui() { return engine_.Get<engine::UIEvents>(); }
  VirtualInput& input() { return engine_.Get<VirtualInput>(); }
  void Frame() { engine_.Step(1.0 / 60); }

  engine::GameObject* canvas_;
};

using TouchPadTest = ControlsTest;

// Follows finger 3 from press to release. Horizontal and Vertical carry the unit direction of one
// frame's movement, and SwipeMagnitude carries half its length in pixels.
TEST_F(TouchPadTest, PublishesEachFramesFingerMovementAndZeroWhenStill) {
  auto* pad = Element("pad", {640, 360}, {1280, 720})->AddComponent<platform::controls::TouchPad>();
  Frame();
  ASSERT_TRUE(input().AxisExists("SwipeMagnitude"));

  ui().Press({400, 300}, 3);
  Frame();
  EXPECT_TRUE(pad->m_Dragging);
  EXPECT_EQ(pad->m_Id, 3);
  EXPECT_EQ(input().GetAxis("SwipeMagnitude"), 0.0f);

  // 160 pixels to the right: direction (1, 0), magnitude 160 / 2 = 80.
  ui().Move({560, 300}, 3);
  Frame();
  EXPECT_FLOAT_EQ(input().GetAxis("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(input().GetAxis("Vertical"), 0.0f);
  EXPECT_FLOAT_EQ(input().GetAxis("SwipeMagnitude"), 80.0f);

  // Horizontal drops back to 0 because movement is measured from the previous frame's position;
  // measured from the press point it would still include the 160 pixels to the right.
  ui().Move({560, 330}, 3);  // straight up, 30 pixels
  Frame();
  EXPECT_NEAR(input().GetAxis("Horizontal"), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(input().GetAxis("Vertical"), 1.0f);
  EXPECT_FLOAT_EQ(input().GetAxis("SwipeMagnitude"), 15.0f);

  Frame();  // finger held still
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(input().GetAxis("SwipeMagnitude"), 0.0f);

  // The release comes at the point of the last move, so its frame has no movement left to publish,
  // and the pad gives up its finger id.
  ui().Move({600, 330}, 3);
  Frame();
  ui().Release({600, 330}, 3);
  Frame();
  EXPECT_FALSE(pad->m_Dragging);
  EXPECT_EQ(pad->m_Id, -1);
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(input().GetAxis("SwipeMagnitude"), 0.0f);
}

TEST_F(TouchPadTest, DisableTouchStopsAtOnceWhileTheFingerStaysDown) {
  auto* pad = Element("pad", {640, 360}, {1280, 720})->AddComponent<platform::controls::TouchPad>();
  Frame();
  ui().Press({400, 300});
  Frame();
  ui().Move({500, 300});
  Frame();
  // Without a value above zero here, the zero checks below would prove nothing.
  ASSERT_GT(input().GetAxis("SwipeMagnitude"), 0.0f);

  pad->DisbaleTouch();
  EXPECT_EQ(input().GetAxis("SwipeMagnitude"), 0.0f);
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);
  // The finger was not released, so this is 200 more pixels of a live drag that must not reach the
  // axes.
  ui().Move({700, 300});
  Frame();
  EXPECT_EQ(input().GetAxis("SwipeMagnitude"), 0.0f);
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);
}

TEST_F(TouchPadTest, SensitivityScalesTheDirectionAndUnusedAxesAreNotRegistered) {
  auto* go = Element("pad", {640, 360}, {1280, 720});
  {
    // The options are set while Awake is held back, and the axes are checked as soon as the scope
    // closes: which axes get registered depends on axesToUse being in place by then.
    engine::Engine::DeferAwakeScope scope(engine_);
    auto* pad = go->AddComponent<platform::controls::TouchPad>();
    pad->axesToUse = platform::controls::TouchPad::AxisOption::OnlyHorizontal;
    pad->Xsensitivity = 2.5f;
  }
  EXPECT_TRUE(input().AxisExists("Horizontal"));
  EXPECT_FALSE(input().AxisExists("Vertical"));
  ui().Press({100, 100});
  Frame();
  // The movement is (-30, 40), so the direction is (-0.6, 0.8). Xsensitivity scales only the
  // direction, giving -1.5; the magnitude stays 50 / 2 = 25.
  ui().Move({70, 140});  // 3-4-5 triangle, 50 pixels
  Frame();
  EXPECT_FLOAT_EQ(input().GetAxis("Horizontal"), -0.6f * 2.5f);
  EXPECT_FLOAT_EQ(input().GetAxis("SwipeMagnitude"), 25.0f);
}

// The pad covers x from 640 to 1280, so fingers 0 and 2 land outside it and finger 1 inside. Once
// finger 0 lifts, the pad must still go by finger id and not by a place in the list of fingers.
TEST_F(TouchPadTest, FollowsItsOwnFingerWhenAnEarlierFingerLifts) {
  Element("pad", {960, 360}, {640, 720})->AddComponent<platform::controls::TouchPad>();
  Frame();
  ui().Press({100, 100}, 0);  // a thumb elsewhere on the screen
  ui().Press({900, 300}, 1);
  Frame();
  ui().Press({200, 600}, 2);  // a third finger elsewhere
  Frame();
  ui().Release({100, 100}, 0);
  Frame();
  Frame();
  ui().Move({200, 650}, 2);  // only the other finger moves
  Frame();
  EXPECT_EQ(input().GetAxis("SwipeMagnitude"), 0.0f);
  // 40 pixels by the pad's own finger: 40 / 2 = 20.
  ui().Move({940, 300}, 1);
  Frame();
  EXPECT_FLOAT_EQ(input().GetAxis("SwipeMagnitude"), 20.0f);
}

// A reader of the look axes whose Update the frame calls before the pad's (it is created
// first), as the movement controller's is in the workshop. It adds up the yaw-like product of
// the swipe length and the horizontal direction that each frame's Update sees.
class EarlyReader : public engine::Behaviour {
 public:
  float seen = 0;
  int framesTurning = 0;
  void Update() override {
    auto& input = engine().Get<VirtualInput>();
    // Signed, so movement to the left would subtract. For a purely horizontal swipe the direction
    // is 1 or -1, and the product is half the distance travelled.
    float turn = input.GetAxis("SwipeMagnitude") * input.GetAxis("Horizontal");
    seen += turn;
    if (turn != 0) ++framesTurning;
  }
};

// Because the reader updates before the pad, a value the pad published only in its own Update
// would reach it a frame late. The sum catches lost or doubled distance, and the frame count
// catches movement that is spread over extra frames or merged into fewer.
TEST_F(TouchPadTest, ReadersCalledBeforeThePadSeeEverySwipesWholeDistanceInItsFrame) {
  // Each step is what the finger does before one frame runs.
  enum class Step { Press, Move, Release, Still };
  struct Case {
    const char* what;
    std::vector<std::pair<Step, float>> steps;  // finger x after the step
    float distance;                             // pixels moved to the right in all
    int framesTurning;
  };
  // In the second case 50 pixels come with the move and 70 with the release, so two frames turn
  // and 120 pixels count. In the third, 10, 20 and 40 pixels make 70 over three frames; the pause
  // and the release in place add none.
  const Case cases[] = {
      {"one-frame swipe",
       {{Step::Press, 400}, {Step::Move, 560}, {Step::Release, 560}, {Step::Still, 560}},
       160,
       1},
      {"last movement arrives with the release",
       {{Step::Press, 400}, {Step::Move, 450}, {Step::Release, 520}, {Step::Still, 520}},
       120,
       2},
      {"slow drag with a pause",
       {{Step::Press, 400},
        {Step::Move, 410},
        {Step::Still, 410},
        {Step::Move, 430},
        {Step::Move, 470},
        {Step::Release, 470}},
       70,
       3},
  };
  for (const Case& c : cases) {
    // Has to be created before the pad, or the reader would not be the earlier of the two.
    auto* reader = engine_.CreateGameObject("reader")->AddComponent<EarlyReader>();
    auto* padObject = Element("pad", {640, 360}, {1280, 720});
    padObject->AddComponent<platform::controls::TouchPad>();
    Frame();
    for (const auto& [step, x] : c.steps) {
      if (step == Step::Press) ui().Press({x, 300}, 4);
      if (step == Step::Move) ui().Move({x, 300}, 4);
      if (step == Step::Release) ui().Release({x, 300}, 4);
      Frame();
    }
    // One more idle frame, so that anything published late still enters the sum before it is
    // compared.
    Frame();
    // Half the distance: the swipe-length axis carries half the finger's travel.
    EXPECT_FLOAT_EQ(reader->seen, c.distance * 0.5f) << c.what;
    EXPECT_EQ(reader->framesTurning, c.framesTurning) << c.what;
    EXPECT_EQ(input().GetAxis("SwipeMagnitude"), 0.0f) << c.what;
    // The next case's pad registers the same axis names, so this one has to be gone first; the
    // frame after the Destroy calls lets that happen.
    engine_.Destroy(padObject);
    engine_.Destroy(&reader->gameObject());
    Frame();
  }
}

TEST_F(TouchPadTest, DestroyedPadTakesItsAxesAway) {
  auto* go = Element("pad", {640, 360}, {1280, 720});
  go->AddComponent<platform::controls::TouchPad>();
  Frame();
  ASSERT_TRUE(input().AxisExists("Horizontal"));
  engine_.Destroy(go);
  Frame();
  EXPECT_FALSE(input().AxisExists("Horizontal"));
  EXPECT_FALSE(input().AxisExists("SwipeMagnitude"));
}

using DragJoystickTest = ControlsTest;

// The stick reads its offset from m_StartPos over a range of 100 pixels, and its rectangle moves
// along with it.
TEST_F(DragJoystickTest, MovesOnlyAfterAPressWithinItsRangeAndReturnsOnRelease) {
  auto* go = Element("stick", {200, 200}, {80, 80});
  auto* stick = go->AddComponent<platform::controls::Joystick>();
  auto* rt = go->GetComponent<engine::RectTransform>();
  Frame();
  EXPECT_EQ(stick->m_StartPos, (Vector2{200, 200}));

  // Dragging that did not start with a press on the stick does nothing.
  engine::PointerEventData stray;
  // Calls the handler directly, with no press before it. Had it been accepted, 60 pixels would
  // read as 0.6.
  stray.position = {260, 200};
  stick->OnDrag(stray);
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);

  ui().Press({200, 200});
  Frame();
  EXPECT_TRUE(stick->onDraging);
  // The offset is (50, -30), and over 100 that gives 0.5 and -0.3.
  ui().Move({250, 170});
  Frame();
  EXPECT_FLOAT_EQ(input().GetAxis("Horizontal"), 0.5f);
  EXPECT_FLOAT_EQ(input().GetAxis("Vertical"), -0.3f);
  EXPECT_EQ(rt->anchoredPosition, (Vector2{250, 170}));

  // 400 pixels out is cut to the range of 100: the axis reads 1 and the stick stops at x = 300.
  ui().Move({600, 200});
  Frame();
  EXPECT_FLOAT_EQ(input().GetAxis("Horizontal"), 1.0f);
  EXPECT_EQ(rt->anchoredPosition, (Vector2{300, 200}));

  // The finger is still down here, so the later move to 650 shows that the drag has ended, not
  // just been reset once.
  stick->OnpointerUpTutorial();
  EXPECT_FALSE(stick->onDraging);
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);
  EXPECT_EQ(rt->anchoredPosition, stick->m_StartPos);
  ui().Move({650, 200});
  Frame();
  EXPECT_EQ(input().GetAxis("Horizontal"), 0.0f);
}

using MoveJoystickTest = ControlsTest;

// The background is 200 pixels wide, so the radius is 100 and each value is the finger's offset
// from (200, 200) divided by 100.
TEST_F(MoveJoystickTest, ValueIsOffsetOverRadiusLimitedToOneAndZeroInsideTheDeadZone) {
  auto* bg = Element("joystick", {200, 200}, {200, 200});
  auto* handle = Element("handle", {}, {60, 60}, bg);
  auto* stick = bg->AddComponent<platform::controls::OnScreenJoystick>();
  stick->handle = handle->GetComponent<engine::RectTransform>();
  stick->deadZone = 0.1f;
  Frame();

  struct Case {
    Vector2 finger;
    Vector2 value;
  };
  // (205, 205) is about 7 pixels out, 0.07 of the radius and under the dead zone of 0.1. (500,
  // 600) is offset by (300, 400), length 500, which shortens to (0.6, 0.8).
  const Case cases[] = {
      {{250, 200}, {0.5f, 0}},     // half way right
      {{200, 140}, {0, -0.6f}},    // down
      {{205, 205}, {0, 0}},        // inside the dead zone
      {{500, 600}, {0.6f, 0.8f}},  // far outside: direction kept, length 1
  };
  // The press alone sets the value, with no drag needed: 90 pixels above the centre gives 0.9.
  ui().Press({200, 290});
  Frame();
  EXPECT_FLOAT_EQ(stick->Vertical(), 0.9f);
  for (const Case& c : cases) {
    ui().Move(c.finger);
    Frame();
    EXPECT_NEAR(stick->Horizontal(), c.value.x, 1e-5f) << c.finger.x << "," << c.finger.y;
    EXPECT_NEAR(stick->Vertical(), c.value.y, 1e-5f) << c.finger.x << "," << c.finger.y;
  }
  // The handle follows the limited value, not the finger: 0.6 of the 100 pixel radius is 60.
  EXPECT_NEAR(handle->GetComponent<engine::RectTransform>()->anchoredPosition.x, 60.0f, 1e-4f);

  ui().Release({500, 600});
  Frame();
  EXPECT_EQ(stick->Direction(), Vector2{});
  EXPECT_EQ(handle->GetComponent<engine::RectTransform>()->anchoredPosition, Vector2{});
}

using VirtualButtonTest = ControlsTest;

TEST_F(VirtualButtonTest, HeldWhilePressedAndReleasedWhenHidden) {
  auto* go = Element("jump", {1200, 100}, {100, 100});
  go->AddComponent<platform::controls::ButtonHandler>();
  Frame();
  ui().Press({1200, 100});
  Frame();
  EXPECT_TRUE(input().GetButton("Jump"));
  // The finger is still on the button and no release is sent, so hiding it has to let go of Jump,
  // or the button would stay held.
  go->SetActive(false);
  EXPECT_FALSE(input().GetButton("Jump"));
}

}  // namespace
