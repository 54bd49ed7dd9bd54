/*
 * Checks which UI object lies under a screen point and which button listeners run as fingers press
 * and release. The hit tests only query the raycast, while the button tests queue input and then
 * step the engine, because a tap's press and release land in separate frames. Clicks are counted
 * in a variable that the button's listener holds by reference. The last tests call an Event
 * directly, without an engine.
 */
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFixture.h"

namespace {

using namespace engine;
using uitest::UiTest;

class HitTest : public UiTest {
 protected:
  // Both panels share one centre: back covers x 440 to 840 and y 160 to 560, front x 590 to 690
  // and y 310 to 410. Front is created second, so it starts as the later sibling.
  HitTest() {
    back = Panel("back", canvasObject, {640, 360}, {400, 400});
    front = Panel("front", canvasObject, {640, 360}, {100, 100});
  }
  GameObject* HitAt(Vector2 p) { return ui().RaycastTop(p); }
  Image* back;
  Image* front;
};

TEST_F(HitTest, LaterSiblingsAndChildrenLieOnTop) {
  EXPECT_EQ(HitAt({640, 360}), &front->gameObject());
  EXPECT_EQ(HitAt({500, 360}), &back->gameObject());
  EXPECT_EQ(HitAt({100, 100}), nullptr);
  // Positions count from the parent's lower-left corner, so (200, 200) in back, which starts at
  // (440, 160), is (640, 360) on the screen.
  Image* child = Panel("child", &back->gameObject(), {200, 200}, {20, 20});  // back's centre
  EXPECT_EQ(HitAt({640, 360}), &front->gameObject()) << "a later sibling covers the child";
  // Index 0 puts front below back and back's child, so the full list then runs child, back, front
  // from top to bottom.
  front->transform().SetSiblingIndex(0);
  EXPECT_EQ(HitAt({640, 360}), &child->gameObject());
  std::vector<Graphic*> all = ui().RaycastAll({640, 360});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], child);
  EXPECT_EQ(all[1], back);
  EXPECT_EQ(all[2], front);
}

TEST_F(HitTest, InactiveDisabledAndNonTargetsAreSeenThrough) {
  struct Case {
    const char* what;
    std::function<void()> hide, show;
  };
  std::vector<Case> cases = {
      {"inactive object", [&] { front->gameObject().SetActive(false); },
       [&] { front->gameObject().SetActive(true); }},
      {"inactive parent", [&] { canvasObject->SetActive(false); },
       [&] { canvasObject->SetActive(true); }},
      {"disabled graphic", [&] { front->setEnabled(false); }, [&] { front->setEnabled(true); }},
      {"raycast target off", [&] { front->raycastTarget = false; },
       [&] { front->raycastTarget = true; }},
      {"group not blocking",
       [&] { front->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false; },
       [&] {
         engine_.Destroy(front->GetComponent<CanvasGroup>());
         engine_.Step(0.01);
       }},
  };
  for (auto& c : cases) {
    c.hide();
    // Hiding the canvas object hides back as well, so that case hits nothing; in the other cases
    // back shows through. Comparing with a std::string compares the text, not the pointers.
    GameObject* expected = c.what == std::string("inactive parent") ? nullptr : &back->gameObject();
    EXPECT_EQ(HitAt({640, 360}), expected) << c.what;
    c.show();
    EXPECT_EQ(HitAt({640, 360}), &front->gameObject()) << c.what << " restored";
  }
}

TEST_F(HitTest, HigherSortingOrderCanvasWinsAndMasksClip) {
  GameObject* overlayObject = engine_.CreateGameObject("Overlay");
  auto* overlay = overlayObject->AddComponent<Canvas>();
  overlay->referenceResolution = {1280, 720};
  Image* popup = Panel("popup", overlayObject, {640, 360}, {50, 50});
  overlay->sortingOrder = -1;
  EXPECT_EQ(HitAt({640, 360}), &front->gameObject());
  overlay->sortingOrder = 5;
  EXPECT_EQ(HitAt({640, 360}), &popup->gameObject());
  overlay->setEnabled(false);
  EXPECT_EQ(HitAt({640, 360}), &front->gameObject());

  // A masked child is only hit inside its mask.
  back->gameObject().AddComponent<RectMask2D>();
  // Centred at x 840, spill covers 740 to 940, but the mask on back ends at 840. So x 820 hits it
  // and x 880, though inside spill, hits nothing.
  Image* spill = Panel("spill", &back->gameObject(), {400, 200}, {200, 40});  // pokes out right
  EXPECT_EQ(HitAt({820, 360}), &spill->gameObject());
  EXPECT_EQ(HitAt({880, 360}), nullptr);
}

class ButtonTest : public UiTest {
 protected:
  int clicks = 0;
  // The base fixture is built before this initialiser runs, so canvasObject is ready. The face
  // covers x 200 to 400 and y 260 to 340, which the tap points below rely on.
  Button* button = CountingButton("button", canvasObject, {300, 300}, clicks);
};

TEST_F(ButtonTest, TapClicksThroughTheFingerPath) {
  ui().Tap({300, 300});
  engine_.Step(1.0 / 60);
  EXPECT_EQ(clicks, 0) << "the release lands a frame after the press";
  EXPECT_TRUE(button->isPointerDown());
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->isPointerDown());
  EXPECT_TRUE(ui().Tap(button->gameObject()));
  engine_.Run(2);
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, ACoveredButtonIsNotClickedButTheCoverIs) {
  int coverClicks = 0;
  CountingButton("cover", canvasObject, {300, 300}, coverClicks);
  TapAndRun({300, 300});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(coverClicks, 1);
}

TEST_F(ButtonTest, APlainImageOverAButtonSwallowsTheTap) {
  Panel("blocker", canvasObject, {300, 300}, {50, 50});
  TapAndRun({300, 300});
  EXPECT_EQ(clicks, 0);
  // The blocker ends at x 325 and the button at 400, so 380 reaches the button.
  TapAndRun({380, 300});  // the part of the button that is not covered
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, ALabelOnTheButtonPassesTheTapToIt) {
  auto* label = MakeRect("label", &button->gameObject(), {100, 40}, {150, 50})
                    ->gameObject()
                    .AddComponent<Text>();
  label->text = "Repair";
  button->GetComponent<Image>()->setEnabled(false);  // only the label catches presses now
  TapAndRun({300, 300});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, NonInteractableButtonsIgnoreTaps) {
  int downs = 0;
  button->onPointerDown.AddListener([&] { ++downs; });
  button->interactable = false;
  TapAndRun({300, 300});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(downs, 0);
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);

  button->interactable = true;
  // The button's own flag is true again by now, so only the group can hold the click back.
  button->gameObject().AddComponent<CanvasGroup>()->interactable = false;
  TapAndRun({300, 300});
  EXPECT_EQ(clicks, 0) << "a non-interactable group disables the button";
}

TEST_F(ButtonTest, ReleasingElsewhereIsNoClick) {
  ui().Press({300, 300});
  engine_.Step(1.0 / 60);
  ui().Release({900, 600});
  engine_.Step(1.0 / 60);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->isPointerDown());
}

TEST_F(ButtonTest, PressAndHoldReportsDownAndUpAcrossFrames) {
  std::vector<std::string> events;
  button->onPointerDown.AddListener([&] { events.push_back("down"); });
  button->onPointerUp.AddListener([&] { events.push_back("up"); });
  ui().Press({300, 300}, 4);
  engine_.Run(10);
  EXPECT_EQ(events, (std::vector<std::string>{"down"}));
  // The button stops being interactable while held: the release still arrives.
  button->interactable = false;
  // The release is still over the button and carries the press's finger number, so the click is
  // withheld only because the button is no longer interactable.
  ui().Release({300, 300}, 4);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, TwoFingersPressTwoButtonsAtOnce) {
  int otherClicks = 0;
  CountingButton("other", canvasObject, {900, 300}, otherClicks);
  ui().Press({300, 300}, 1);
  ui().Press({900, 300}, 2);
  engine_.Step(1.0 / 60);
  ui().Release({900, 300}, 2);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(button->isPointerDown());
  ui().Release({300, 300}, 1);
  engine_.Step(1.0 / 60);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, AFailingListenerIsLoggedAndTheGameGoesOn) {
  button->onClick.AddListener([] { throw std::runtime_error("boom"); });
  // If the exception left the event run, it would escape the frame and fail the test here.
  TapAndRun({300, 300});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(engine_.log().ContainsSubstring("boom"));
}

TEST(EventTest, RemovingAllThenAddingOneLeavesExactlyOne) {
  Event<> e;
  int first = 0, second = 0;
  e.AddListener([&] { ++first; });
  e.AddListener([&] { ++first; });
  e.RemoveAllListeners();
  e.AddListener([&] { ++second; });
  e.Invoke();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(e.listenerCount(), 1);
}

TEST(EventTest, ListenersChangedDuringARunTakeEffectSafely) {
  Event<int> e;
  std::vector<std::string> calls;
  int later = 0;
  int b = 0;
  // b is captured by reference because its listener is added only afterwards; by the time of
  // Invoke it holds that listener's number.
  e.AddListener([&](int v) {
    calls.push_back("a" + std::to_string(v));
    e.RemoveListener(b);
    e.AddListener([&](int) { ++later; });
  });
  b = e.AddListener([&](int v) { calls.push_back("b" + std::to_string(v)); });
  e.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1"})) << "removed during the run: not called";
  EXPECT_EQ(later, 0) << "added during the run: waits for the next";
  EXPECT_FALSE(e.RemoveListener(b));
  // The first listener runs again and adds another counter, but only the one from the first run is
  // called, so later is 1 and not 2.
  e.Invoke(2);
  EXPECT_EQ(later, 1);
}

}  // namespace
