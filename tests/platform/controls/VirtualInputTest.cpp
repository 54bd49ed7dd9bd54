/*
 * Checks the store of named axes and buttons through which controls reach their readers, with
 * values set on it directly and no on-screen control involved. An axis name has one owner at a
 * time, and a press counts as new for one frame, with engine_.Step moving from one frame to the
 * next.
 */
#include <gtest/gtest.h>

#include "engine/core/EngineFixture.h"
#include "platform/controls/VirtualInput.h"

using platform::controls::VirtualInput;

namespace {

class VirtualInputTest : public enginetest::EngineTest {
 protected:
  VirtualInput& input() { return engine_.Get<VirtualInput>(); }
};

// Reads a button in Update, the way the movement controller does.
class ButtonReader : public engine::Behaviour {
 public:
  // Adds one entry to each list per frame, so an index in the lists is a frame number.
  void Update() override {
    auto& in = engine().Get<VirtualInput>();
    sawDown.push_back(in.GetButtonDown("Jump"));
    sawHeld.push_back(in.GetButton("Jump"));
  }
  std::vector<bool> sawDown, sawHeld;
};

TEST_F(VirtualInputTest, AxesReadZeroUntilRegisteredAndAfterRemoval) {
  EXPECT_EQ(input().GetAxis("Mouse X"), 0.0f);
  auto axis = input().RegisterAxis("Mouse X");
  ASSERT_TRUE(axis);
  axis->Update(0.75f);
  EXPECT_EQ(input().GetAxis("Mouse X"), 0.75f);
  input().UnregisterAxis(*axis);
  EXPECT_FALSE(input().AxisExists("Mouse X"));
  EXPECT_EQ(input().GetAxis("Mouse X"), 0.0f);
}

TEST_F(VirtualInputTest, SecondRegistrationIsRefusedAndCannotRemoveTheFirst) {
  auto first = input().RegisterAxis("Horizontal");
  auto second = input().RegisterAxis("Horizontal");
  ASSERT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(
      engine_.log().Contains("There is already a virtual axis named Horizontal registered."));

  // A control whose registration was refused keeps its own axis object; removing it must not
  // take the working control's axis away.
  platform::controls::VirtualAxis stray("Horizontal");
  // Same name, different object: removal has to go by the identity of the axis, not by its name.
  input().UnregisterAxis(stray);
  first->Update(-1.0f);
  EXPECT_EQ(input().GetAxis("Horizontal"), -1.0f);
}

// The four steps record an idle frame, the press, the button still held, and the release. Only the
// second may report a new press, though the button stays down for two.
TEST_F(VirtualInputTest, ButtonPressBetweenFramesIsSeenForExactlyOneFrame) {
  auto* reader = engine_.CreateGameObject("reader")->AddComponent<ButtonReader>();
  engine_.Step(1.0 / 60);
  input().SetButtonDown("Jump");
  engine_.Step(1.0 / 60);
  engine_.Step(1.0 / 60);
  input().SetButtonUp("Jump");
  engine_.Step(1.0 / 60);
  EXPECT_EQ(reader->sawDown, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(reader->sawHeld, (std::vector<bool>{false, true, true, false}));
}

TEST_F(VirtualInputTest, RepeatedPressWhileHeldIsNotANewPress) {
  input().SetButtonDown("Jump");
  engine_.Step(1.0 / 60);
  input().SetButtonDown("Jump");
  EXPECT_FALSE(input().GetButtonDown("Jump"));
  EXPECT_TRUE(input().GetButton("Jump"));
  input().SetButtonUp("Jump");
  // Read with no step in between: the release shows at once.
  EXPECT_TRUE(input().GetButtonUp("Jump"));
}

}  // namespace
