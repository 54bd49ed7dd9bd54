#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/UiFixture.h"

namespace {

using namespace engine;
using uitest::UiTest;

struct ScaleCase {
  int screenW, screenH;
  float match;
  float expected;
};

class CanvasScaleTest : public UiTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, ScaleFollowsTheScreenAgainstTheReference) {
  const ScaleCase& c = GetParam();
  canvas->referenceResolution = {1920, 1080};
  canvas->matchWidthOrHeight = c.match;
  engine_.SetScreenSize(c.screenW, c.screenH);
  EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasScaleTest,
    ::testing::Values(ScaleCase{1920, 1080, 0.5f, 1}, ScaleCase{1280, 720, 0, 2.0f / 3},
                      ScaleCase{1280, 720, 1, 2.0f / 3}, ScaleCase{1920, 540, 0, 1},
                      ScaleCase{1920, 540, 1, 0.5f}, ScaleCase{1920, 540, 0.5f, std::sqrt(0.5f)},
                      ScaleCase{3840, 1080, 0.5f, std::sqrt(2.0f)}));

// Expand fits the whole reference rectangle on the screen (the smaller ratio), and reads the
// screen between its insets.
TEST_F(UiTest, ExpandFitsTheReferenceAtEveryAspect) {
  canvas->referenceResolution = {1920, 1080};
  canvas->screenMatchMode = Canvas::ScreenMatchMode::Expand;
  const struct {
    int w, h;
    float inset, scale;
  } cases[] = {{1920, 1080, 0, 1},       {1024, 768, 0, 1024.0f / 1920},
               {2520, 1080, 0, 1},       {720, 1600, 0, 720.0f / 1920},
               {1280, 720, 0, 2.0f / 3}, {1280, 720, 120, 600.0f / 1080}};
  RectTransform* all = MakeRect("all", canvasObject, {0, 0}, {0, 0});
  all->Stretch();
  for (const auto& c : cases) {
    engine_.SetScreenSize(c.w, c.h);
    engine_.SetScreenInsets(c.inset, 0);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h << " " << c.inset;
    // In canvas units the UI's area holds the whole reference rectangle.
    const engine::Rect r = all->GetScreenRect();
    EXPECT_GE(r.width / canvas->scaleFactor(), 1920 - 0.5f) << c.w << "x" << c.h;
    EXPECT_GE(r.height / canvas->scaleFactor(), 1080 - 0.5f) << c.w << "x" << c.h;
  }
}

TEST_F(UiTest, ConstantPixelSizeUsesItsFactor) {
  canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
  canvas->constantScaleFactor = 2;
  EXPECT_EQ(canvas->scaleFactor(), 2);
  canvas->constantScaleFactor = -1;
  EXPECT_EQ(canvas->scaleFactor(), 1) << "a nonsense factor falls back to 1";
}

TEST_F(UiTest, RectsResolveThroughAnchorsPivotsAndTheCanvasScale) {
  // Authored for 1920x1080 on a 1280x720 screen: every canvas unit is 2/3 pixel.
  canvas->referenceResolution = {1920, 1080};
  RectTransform* panel = MakeRect("panel", canvasObject, {0, 0}, {0, 0});
  // Right half of the canvas, inset by 60 units on every side.
  panel->Set({0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-120, -120});
  EXPECT_EQ(panel->rect(), engine::Rect(-420, -480, 840, 960));
  EXPECT_EQ(panel->GetScreenRect(), engine::Rect(680, 40, 560, 640));

  // Top-right corner child, pivot at its own top-right, 10 units in from the corner.
  RectTransform* badge = MakeRect("badge", &panel->gameObject(), {0, 0}, {0, 0});
  badge->Set({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {90, 30});
  engine::Rect r = badge->GetScreenRect();
  EXPECT_NEAR(r.xMax(), 1240 - 10 * 2.0f / 3, 1e-3f);
  EXPECT_NEAR(r.yMax(), 680 - 10 * 2.0f / 3, 1e-3f);
  EXPECT_NEAR(r.width, 60, 1e-3f);
  EXPECT_NEAR(r.height, 20, 1e-3f);

  // Local scale shrinks about the pivot.
  badge->transform().setLocalScale({0.5f, 0.5f, 1});
  engine::Rect scaled = badge->GetScreenRect();
  EXPECT_NEAR(scaled.xMax(), r.xMax(), 1e-3f);
  EXPECT_NEAR(scaled.width, 30, 1e-3f);

  // Size changes keep the anchors.
  panel->SetSizeWithCurrentAnchors(1, 500);
  EXPECT_NEAR(panel->rect().height, 500, 1e-3f);
  EXPECT_NEAR(panel->sizeDelta.y, 500 - 1080, 1e-3f);
}

TEST_F(UiTest, ObjectsWithoutRectsPassTheirParentsRectThrough) {
  GameObject* group = engine_.CreateGameObject("group", &canvasObject->transform());
  RectTransform* child = MakeRect("child", group, {0, 0}, {0, 0});
  child->Stretch();
  EXPECT_EQ(child->GetScreenRect(), engine::Rect(0, 0, 1280, 720));
  EXPECT_EQ(child->rootCanvas(), canvas);
}

// A banner over a strip of the screen: root canvases lay out between the insets, so a
// top-anchored button moves below the strip and a bottom-anchored one stays; taps follow.
TEST_F(UiTest, ScreenInsetsKeepTheLayoutOutOfTheCoveredStrips) {
  canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;  // canvas units are pixels
  RectTransform* top = MakeRect("top", canvasObject, {0, -50}, {200, 100});
  top->anchorMin = top->anchorMax = {0.5f, 1};
  RectTransform* bottom = MakeRect("bottom", canvasObject, {0, 50}, {200, 100});
  bottom->anchorMin = bottom->anchorMax = {0.5f, 0};
  RectTransform* all = MakeRect("all", canvasObject, {0, 0}, {0, 0});
  all->Stretch();

  engine_.SetScreenInsets(100, 40);
  EXPECT_EQ(top->GetScreenRect(), engine::Rect(540, 520, 200, 100));
  EXPECT_EQ(bottom->GetScreenRect(), engine::Rect(540, 40, 200, 100));
  EXPECT_EQ(all->GetScreenRect(), engine::Rect(0, 40, 1280, 580));
  int clicks = 0;
  CountingButton("button", &top->gameObject(), {100, 50}, clicks);
  TapAndRun({640, 570});
  EXPECT_EQ(clicks, 1);

  // However large the insets claim to be, the UI keeps half of the screen; nonsense is none.
  engine_.SetScreenInsets(1000, std::nanf(""));
  EXPECT_EQ(all->GetScreenRect(), engine::Rect(0, 0, 1280, 540));
  engine_.SetScreenInsets(0, 0);
  EXPECT_EQ(all->GetScreenRect(), engine::Rect(0, 0, 1280, 720));
}

class GridTest : public UiTest {
 protected:
  GridTest() {
    gridRect = MakeRect("grid", canvasObject, {640, 360}, {600, 1000});
    gridRect->pivot = {0.5f, 1};  // top edge at y = 360
    grid = gridRect->gameObject().AddComponent<GridLayoutGroup>();
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    grid->cellSize = {200, 100};
    grid->spacing = {20, 10};
    grid->padding = {5, 0, 7, 0};
  }
  std::vector<RectTransform*> AddCells(int n) {
    std::vector<RectTransform*> cells;
    for (int i = 0; i < n; ++i)
      cells.push_back(
          MakeRect("cell" + std::to_string(i), &gridRect->gameObject(), {0, 0}, {1, 1}));
    return cells;
  }
  RectTransform* gridRect;
  GridLayoutGroup* grid;
};

TEST_F(GridTest, FiveChildrenInTwoColumnsMakeThreeRowsFromTheTopLeft) {
  auto cells = AddCells(5);
  engine_.Step(1.0 / 60);  // layout runs with the frame
  EXPECT_EQ(grid->ColumnCount(), 2);
  EXPECT_EQ(grid->RowCount(), 3);
  // Grid's left edge is at 340, top at 360.
  const float left = 340 + 5, top = 360 - 7;
  for (int i = 0; i < 5; ++i) {
    int col = i % 2, row = i / 2;
    engine::Rect r = cells[i]->GetScreenRect();
    EXPECT_NEAR(r.x, left + col * 220.0f, 1e-3f) << i;
    EXPECT_NEAR(r.yMax(), top - row * 110.0f, 1e-3f) << i;
    EXPECT_NEAR(r.width, 200, 1e-3f);
    EXPECT_NEAR(r.height, 100, 1e-3f);
  }
}

TEST_F(GridTest, InactiveChildrenLeaveNoGap) {
  auto cells = AddCells(3);
  cells[0]->gameObject().SetActive(false);
  grid->SetLayout();
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_NEAR(cells[1]->GetScreenRect().x, 345, 1e-3f);
  EXPECT_NEAR(cells[2]->GetScreenRect().x, 565, 1e-3f);
}

TEST_F(GridTest, FlexibleFitsAsManyColumnsAsTheWidthAllows) {
  grid->constraint = GridLayoutGroup::Constraint::Flexible;
  AddCells(7);
  // (600 - 5 + 20) / 220 = 2.8 -> 2 columns; rows follow.
  EXPECT_EQ(grid->ColumnCount(), 2);
  EXPECT_EQ(grid->RowCount(), 4);
  grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
  grid->constraintCount = 0;
  EXPECT_EQ(grid->ColumnCount(), 1) << "a column count below 1 counts as 1";
}

}  // namespace
