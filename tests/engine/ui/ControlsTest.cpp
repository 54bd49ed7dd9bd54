/*
 * Checks the interactive controls and the rich text parser. The UI tests lay out controls at known
 * screen positions, send taps, drags, wheel and key input, run a frame and compare the control's
 * value, its visuals and the list of changes its listeners heard. Input takes effect when a frame
 * runs, so Press, Move and Release are each followed by a step. Pixel positions are worked out
 * from the panels' centres and sizes, with y growing upwards, so moving a panel means
 * recalculating the points that are tapped.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/Input.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/RichText.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFixture.h"

namespace {

using namespace engine;
using uitest::UiTest;

TEST_F(UiTest, SliderClampsNotifiesRealChangesAndFollowsThePress) {
  Image* track = Panel("slider", canvasObject, {640, 100}, {400, 20});  // x 440..840
  auto* slider = track->gameObject().AddComponent<Slider>();
  RectTransform* fill = MakeRect("fill", &track->gameObject(), {0, 0}, {0, 0});
  slider->fillRect = fill;
  slider->SetRange(0, 10);
  std::vector<float> heard;
  slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });

  slider->setValue(4);
  slider->setValue(4);
  slider->setValue(25);
  // The repeated 4 is no change and is not announced. 25 is clamped to 10 first, and the listener
  // hears the clamped value.
  EXPECT_EQ(heard, (std::vector<float>{4, 10}));
  // The fill follows the value through its right anchor, as a fraction of the range: 10 of 10 is
  // 1.
  EXPECT_EQ(fill->anchorMax.x, 1);
  slider->setValue(std::numeric_limits<float>::quiet_NaN());
  // NaN is ignored; clamping it could not give a meaningful value.
  EXPECT_EQ(slider->value(), 10);

  // (540 - 440) / 400 = 0.25 of a range of 10 gives 2.5.
  TapAndRun({540, 100});  // a quarter along
  EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
  EXPECT_NEAR(fill->anchorMax.x, 0.25f, 1e-4f);
  slider->wholeNumbers = true;
  // (600 - 440) / 400 = 0.4 of the range, which is 4. The value is already set while the pointer
  // is down, before a release.
  ui().Press({600, 100});
  engine_.Step(1.0 / 60);
  EXPECT_EQ(slider->value(), 4);
  ui().Move({840, 100});  // drags follow at once, without a threshold
  engine_.Step(1.0 / 60);
  EXPECT_EQ(slider->value(), 10);
  ui().Release({840, 100});
  engine_.Step(1.0 / 60);
}

TEST_F(UiTest, DropdownOpensChoosesAndClosesWithoutPressingWhatLiesBelow) {
  Image* face = Panel("dropdown", canvasObject, {640, 600}, {300, 60});  // y 570..630
  auto* dropdown = face->gameObject().AddComponent<Dropdown>();
  auto* caption = MakeRect("caption", &face->gameObject(), {150, 30}, {280, 50})
                      ->gameObject()
                      .AddComponent<Text>();
  // Keeps the text from taking the tap that is meant for the dropdown's face beneath it.
  caption->raycastTarget = false;
  dropdown->captionText = caption;
  dropdown->AddOptions({"English", "Arabic", "French"});
  std::vector<int> heard;
  dropdown->onValueChanged.AddListener([&](int v) { heard.push_back(v); });
  int under = 0;
  CountingButton("under", canvasObject, {640, 480}, under);  // where row 1 opens
  // Adding options to an empty dropdown shows the first one at once. The listener does not hear of
  // it, as the later list with a single entry shows.
  EXPECT_EQ(caption->text, "English");

  TapAndRun({640, 600});
  ASSERT_TRUE(dropdown->isExpanded());
  engine::Rect row1 = dropdown->ItemScreenRect(1);
  // Rows are as large as the face and open downwards from its lower edge at 570: row 0 covers 510
  // to 570 and row 1 covers 450 to 510.
  EXPECT_EQ(row1, engine::Rect(490, 450, 300, 60));
  // The row's centre is {640, 480}, exactly where the button lies.
  TapAndRun(row1.center());
  EXPECT_FALSE(dropdown->isExpanded());
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(caption->text, "Arabic");
  EXPECT_EQ(heard, (std::vector<int>{1}));
  EXPECT_EQ(under, 0) << "the open list took the tap";

  TapAndRun({640, 600});
  TapAndRun({100, 100});  // outside the list: closes only
  EXPECT_FALSE(dropdown->isExpanded());
  EXPECT_EQ(dropdown->value(), 1);
  TapAndRun({640, 480});
  // The same point reaches the button once the list is closed, which shows that the earlier count
  // of zero was the list's doing and not a button that could not be hit.
  EXPECT_EQ(under, 1);

  dropdown->setValue(99);
  // An index past the end is clamped to the last of the three options.
  EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(UiTest, DropdownListWorksWithTheKeys) {
  Image* face = Panel("dropdown", canvasObject, {640, 600}, {300, 60});
  auto* dropdown = face->gameObject().AddComponent<Dropdown>();
  dropdown->AddOptions({"English", "العربية", "Français"});
  // Starting on the middle row leaves room to move both ways.
  dropdown->SetValueWithoutNotify(1);
  std::vector<int> heard;
  dropdown->onValueChanged.AddListener([&](int v) { heard.push_back(v); });
  // Runs a frame with the key down and another with it up, so that repeating a key counts as a new
  // press and not as one held down.
  auto press = [&](engine::KeyCode key) {
    engine_.Get<engine::Input>().KeyDown(key);
    engine_.Step(1.0 / 60);
    engine_.Get<engine::Input>().KeyUp(key);
    engine_.Step(1.0 / 60);
  };

  press(engine::KeyCode::DownArrow);  // closed: the keys do nothing
  EXPECT_EQ(dropdown->value(), 1);
  TapAndRun({640, 600});
  ASSERT_TRUE(dropdown->isExpanded());
  // Opening lights the row of the current value, not the first row.
  EXPECT_EQ(dropdown->highlighted(), 1);
  // The moves run in sequence from row 1, each starting where the last one ended. The repeated
  // keys at both ends show that the lit row stops there and does not wrap round.
  const struct {
    engine::KeyCode key;
    int lit;
  } moves[] = {{engine::KeyCode::DownArrow, 2},
               {engine::KeyCode::DownArrow, 2},  // stays on the last row
               {engine::KeyCode::UpArrow, 1},
               {engine::KeyCode::UpArrow, 0},
               {engine::KeyCode::UpArrow, 0}};
  for (const auto& m : moves) {
    press(m.key);
    EXPECT_EQ(dropdown->highlighted(), m.lit);
  }
  EXPECT_TRUE(heard.empty()) << "moving the lit row chooses nothing";
  press(engine::KeyCode::Return);
  EXPECT_FALSE(dropdown->isExpanded());
  EXPECT_EQ(dropdown->value(), 0);
  // The three options were passed over without a word to the listener; confirming row 0 is the one
  // change it hears.
  EXPECT_EQ(heard, (std::vector<int>{0}));

  TapAndRun({640, 600});
  press(engine::KeyCode::DownArrow);
  press(engine::KeyCode::Escape);  // closes without choosing
  EXPECT_FALSE(dropdown->isExpanded());
  // Down had lit row 1, so a value still at 0 shows that Escape drops the lit row.
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_EQ(heard, (std::vector<int>{0}));
}

TEST_F(UiTest, ToggleFlipsOnClickAndDrivesItsMark) {
  Image* box = Panel("toggle", canvasObject, {100, 100}, {40, 40});
  auto* toggle = box->gameObject().AddComponent<Toggle>();
  Image* mark = Panel("mark", &box->gameObject(), {20, 20}, {20, 20});
  // The mark covers the point that is tapped, so it has to let the pointer through to the toggle.
  mark->raycastTarget = false;
  toggle->graphic = mark;
  std::vector<bool> heard;
  toggle->onValueChanged.AddListener([&](bool on) { heard.push_back(on); });
  TapAndRun({100, 100});
  // The toggle starts switched on, so the first click turns it off and hides the mark.
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(mark->enabled());
  TapAndRun({100, 100});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

class ScrollTest : public UiTest {
 protected:
  // Runs after the base fixture's constructor, so the canvas it attaches to already exists.
  ScrollTest() {
    // A 400x300 viewport (x 440..840, y 210..510) over a 1000-unit-tall content, top-aligned.
    Image* view = Panel("scroll", canvasObject, {640, 360}, {400, 300});
    view->gameObject().AddComponent<RectMask2D>();
    scroll = view->gameObject().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    content = MakeRect("content", &view->gameObject(), {0, 0}, {0, 0});
    // Anchored and pivoted at the top edge and stretched to the view's width, so
    // anchoredPosition.y is the distance scrolled: 0 at the top and 1000 - 300 = 700 at the
    // bottom.
    content->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000});
    scroll->content = content;
  }
  ScrollRect* scroll;
  RectTransform* content;
};

TEST_F(ScrollTest, NormalisedPositionRunsFromTopToBottom) {
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
  scroll->setVerticalNormalizedPosition(0);
  EXPECT_NEAR(content->GetScreenRect().y, 210, 1e-3f) << "content bottom at the view bottom";
  EXPECT_NEAR(content->anchoredPosition.y, 700, 1e-3f);
  scroll->setVerticalNormalizedPosition(0.5f);
  // Half of the 700 units that can be scrolled, not half of the content's height.
  EXPECT_NEAR(content->anchoredPosition.y, 350, 1e-3f);
  scroll->setVerticalNormalizedPosition(3);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f) << "clamped";
}

TEST_F(ScrollTest, DraggingMovesTheContentWithinBoundsAndDoesNotClickItsButtons) {
  int clicks = 0;
  // The content's lower edge starts at 510 - 1000 = -490 on the screen, so 950 above it is y 460,
  // inside the view near its top.
  Button* entry = CountingButton("entry", &content->gameObject(), {200, 950}, clicks);
  ASSERT_EQ(ui().RaycastTop({640, 460}), &entry->gameObject());
  ui().Press({640, 460});
  engine_.Step(1.0 / 60);
  ui().Move({640, 560});  // drag up by 100 pixels: the content follows
  engine_.Step(1.0 / 60);
  EXPECT_TRUE(scroll->dragging());
  EXPECT_NEAR(content->anchoredPosition.y, 100, 1e-3f);
  // Far more than the 600 units that remain, so the content has to stop at its limit.
  ui().Move({640, 5000});
  engine_.Step(1.0 / 60);
  EXPECT_NEAR(content->anchoredPosition.y, 700, 1e-3f) << "stops at the bottom of the content";
  ui().Release({640, 5000});
  engine_.Step(1.0 / 60);
  EXPECT_FALSE(scroll->dragging());
  // The press began on the button, but it turned into a drag, so the release is no click and the
  // button does not stay pressed.
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(entry->isPointerDown());

  // Scrolled out of view, the entry is clipped and cannot be hit.
  EXPECT_NE(ui().RaycastTop({640, 460}), &entry->gameObject());
  // The pointer is brought over the view first, since the wheel should scroll what lies under it.
  engine_.Get<Input>().MouseMove({640, 360});
  engine_.Get<Input>().MouseScroll({0, 1});
  engine_.Step(1.0 / 60);
  // One notch upwards moves the content back towards its top by the sensitivity.
  EXPECT_NEAR(content->anchoredPosition.y, 700 - scroll->scrollSensitivity, 1e-3f);
}

TEST_F(UiTest, ImageFillAmountIsClampedAndNonsenseRefused) {
  Image* fill = Panel("fill", canvasObject, {0, 0}, {10, 10});
  fill->type = Image::Type::Filled;
  fill->setFillAmount(0.4f);
  EXPECT_EQ(fill->fillAmount(), 0.4f);
  fill->setFillAmount(7);
  EXPECT_EQ(fill->fillAmount(), 1);
  fill->setFillAmount(-1);
  EXPECT_EQ(fill->fillAmount(), 0);
  fill->setFillAmount(std::numeric_limits<float>::infinity());
  // Infinity is refused and not clamped; clamping would have given 1 where the earlier 0 remains.
  EXPECT_EQ(fill->fillAmount(), 0);
  EXPECT_TRUE(engine_.log().ContainsSubstring("non-finite fill amount"));
}

TEST(RichTextTest, TagsBecomeStyledRunsAndUnknownOnesStayText) {
  // White and size 10 apply where no tag says otherwise. Nested tags add up, so "c" is both bold
  // and coloured, and closing a tag restores the style from before it.
  auto runs = ParseRichText("a<b>b<color=#FF000080>c</color></b><size=20>d</size><u>e</u></i>",
                            Color::white(), 10);
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].text, "a");
  EXPECT_FALSE(runs[0].bold);
  EXPECT_EQ(runs[1].text, "b");
  EXPECT_TRUE(runs[1].bold);
  EXPECT_EQ(runs[2].text, "c");
  EXPECT_TRUE(runs[2].bold);
  EXPECT_NEAR(runs[2].color.r, 1, 1e-6f);
  // The last two hex digits are the alpha: 80 is 128 of 255.
  EXPECT_NEAR(runs[2].color.a, 128 / 255.0f, 1e-6f);
  EXPECT_EQ(runs[3].text, "d");
  EXPECT_EQ(runs[3].size, 20);
  EXPECT_FALSE(runs[3].bold);
  // The unknown tag and the closing tag that was never opened stay as written and join the plain
  // text around them in one run.
  EXPECT_EQ(runs[4].text, "<u>e</u></i>");
  EXPECT_EQ(StripRichText("<color=red>Ad In: </color>3"), "Ad In: 3");
  // A colour that cannot be read makes its opening tag plain text, and the closing tag then has
  // nothing to close and stays too.
  EXPECT_EQ(StripRichText("<color=nope>x</color>"), "<color=nope>x</color>");
  EXPECT_EQ(StripRichText("1 < 2 > 0"), "1 < 2 > 0");
}

}  // namespace
