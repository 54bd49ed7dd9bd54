/*
 * Feeds key, pointer and mouse events to the engine's Input and checks what it reports frame by
 * frame. Events are queued as they arrive and take effect at the next engine step, so each test
 * sends events, runs a frame and only then asks. Presses, releases and ended touches show for one
 * frame and then clear.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "engine/input/Input.h"

namespace {

using namespace engine;

class InputTest : public enginetest::EngineTest {
 protected:
  // Bound to the fixture's own engine, which the base class has already built when this member is
  // initialised.
  Input& input = engine_.Get<Input>();
  void Frame() { engine_.Step(1.0 / 60); }
};

TEST_F(InputTest, KeyEdgesLastOneFrameAndHoldInBetween) {
  input.KeyDown(KeyCode::W);
  EXPECT_FALSE(input.GetKey(KeyCode::W)) << "events wait for the frame";
  Frame();
  EXPECT_TRUE(input.GetKeyDown(KeyCode::W));
  EXPECT_TRUE(input.GetKey(KeyCode::W));
  EXPECT_EQ(input.GetAxisRaw("Vertical"), 1);
  input.KeyDown(KeyCode::W);  // auto-repeat: no new edge
  Frame();
  EXPECT_FALSE(input.GetKeyDown(KeyCode::W));
  EXPECT_TRUE(input.GetKey(KeyCode::W));
  input.KeyUp(KeyCode::W);
  Frame();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::W));
  EXPECT_FALSE(input.GetKey(KeyCode::W));
  Frame();
  EXPECT_FALSE(input.GetKeyUp(KeyCode::W));
}

TEST_F(InputTest, PressAndReleaseInOneFrameShowOverTwoFrames) {
  input.KeyDown(KeyCode::Space);
  input.KeyUp(KeyCode::Space);
  input.PointerDown(3, {10, 10});
  input.PointerUp(3, {12, 10});
  // Both events were queued together, but applying both now would hide the press from code that
  // polls once a frame. The release therefore waits for the next frame, for keys and touches
  // alike.
  Frame();
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
  EXPECT_FALSE(input.GetKeyUp(KeyCode::Space));
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  Frame();
  EXPECT_TRUE(input.GetKeyUp(KeyCode::Space));
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(input.GetTouch(0).position, Vector2(12, 10));
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(InputTest, TouchesMoveStayAndEndWithIds) {
  input.PointerDown(7, {100, 100});
  input.PointerDown(2, {300, 300});
  Frame();
  ASSERT_EQ(input.touchCount(), 2);
  // Touches are listed in the order they went down, not by finger id.
  EXPECT_EQ(input.GetTouch(0).fingerId, 7);
  EXPECT_EQ(input.GetTouch(1).fingerId, 2);

  input.PointerMove(7, {110, 100});
  input.PointerMove(7, {130, 90});  // merged with the move before
  Frame();
  const Touch* moved = input.FindTouch(7);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->phase, TouchPhase::Moved);
  // The delta spans the whole frame, from (100, 100) to (130, 90), not just the last move.
  EXPECT_EQ(moved->deltaPosition, Vector2(30, -10));
  EXPECT_EQ(moved->startPosition, Vector2(100, 100));
  EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Stationary);

  Frame();
  EXPECT_EQ(input.FindTouch(7)->phase, TouchPhase::Stationary);
  EXPECT_EQ(input.FindTouch(7)->deltaPosition, Vector2(0, 0));

  input.CancelAll();
  Frame();
  EXPECT_EQ(input.FindTouch(7)->phase, TouchPhase::Canceled);
  EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Canceled);
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
  // An index past the end yields a touch with finger id -1.
  EXPECT_EQ(input.GetTouch(0).fingerId, -1);
}

TEST_F(InputTest, MouseButtonIsFingerZero) {
  input.PointerDown(Input::kMouseFinger, {5, 6});
  Frame();
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.mousePosition(), Vector2(5, 6));
  input.MouseMove({50, 60});
  Frame();
  EXPECT_EQ(input.FindTouch(0)->position, Vector2(50, 60));
  input.PointerUp(Input::kMouseFinger, {50, 60});
  Frame();
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetMouseButton(0));
}

TEST_F(InputTest, NonFinitePositionsAreRefused) {
  input.PointerDown(1, {std::numeric_limits<float>::quiet_NaN(), 0});
  Frame();
  EXPECT_EQ(input.touchCount(), 0);
  EXPECT_TRUE(engine_.log().ContainsSubstring("non-finite"));
}

TEST(KeyCodeTest, NamesRoundTrip) {
  // Value 0 is left out, and the loop relies on the key codes running without gaps up to Count. A
  // name that is not recognised gives an empty optional, which fails the comparison.
  for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
    auto k = static_cast<KeyCode>(i);
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  EXPECT_EQ(KeyFromName("Left Shift"), KeyCode::LeftShift);
  EXPECT_FALSE(KeyFromName("hyper").has_value());
}

}  // namespace
