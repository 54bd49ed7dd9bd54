/*
 * Places the active children of a grid into equal cells. SetLayout filters the children, derives
 * columns and rows from the constraint, aligns the occupied block inside the padding and writes
 * anchors, size and position straight into the children. The two count methods filter the child
 * list again themselves, so they are current even without a layout pass. Attaching registers the
 * group with UIEvents and detaching removes it.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"

namespace engine {

namespace {

// Children that are inactive or lack a RectTransform take no cell, so the ones after them close
// up.
std::vector<RectTransform*> LayoutChildren(const Transform& t) {
  std::vector<RectTransform*> out;
  for (Transform* c : t.children()) {
    if (!c->gameObject().activeSelf()) continue;
    if (auto* rt = c->gameObject().GetComponent<RectTransform>()) out.push_back(rt);
  }
  return out;
}

// Rounds up: 7 items in lines of 3 give (7 + 2) / 3 = 3. Callers keep b at 1 or more, as 0 would
// divide by zero.
int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

}  // namespace

void GridLayoutGroup::OnAttach() {
  engine().Get<UIEvents>().Register(this);
}

void GridLayoutGroup::OnDetach() {
  if (auto* ui = engine().TryGet<UIEvents>()) ui->Unregister(this);
}

int GridLayoutGroup::ColumnCount() const {
  int n = static_cast<int>(LayoutChildren(transform()).size());
  int count = std::max(constraintCount, 1);
  switch (constraint) {
    case Constraint::FixedColumnCount:
      return count;
    case Constraint::FixedRowCount:
      return std::max(CeilDiv(n, count), 1);
    case Constraint::Flexible: {
      const RectTransform* rt = GetComponent<RectTransform>();
      float width = rt ? rt->rect().width : 0;
      // A row of k cells has only k - 1 gaps, so one spacing is added before dividing: width 320,
      // cells of 100 and spacing 10 give 330 / 110 = 3. The 0.001 below keeps rounding error from
      // losing a column that fits exactly.
      float avail = width - static_cast<float>(padding.left + padding.right) + spacing.x;
      float step = cellSize.x + spacing.x;
      int cols = step > 0 ? static_cast<int>(std::floor(avail / step + 0.001f)) : n;
      return std::max(cols, 1);
    }
  }
  return 1;
}

int GridLayoutGroup::RowCount() const {
  int n = static_cast<int>(LayoutChildren(transform()).size());
  if (constraint == Constraint::FixedRowCount) return std::max(constraintCount, 1);
  return CeilDiv(n, ColumnCount());
}

void GridLayoutGroup::SetLayout() {
  std::vector<RectTransform*> children = LayoutChildren(transform());
  if (children.empty()) return;
  const int n = static_cast<int>(children.size());
  const int cols = std::max(ColumnCount(), 1);
  const int rows = std::max(RowCount(), 1);
  // Cells along the start axis per line.
  const int perLine = startAxis == Axis::Horizontal ? cols : rows;
  // The occupied block can be smaller than the configured grid, and both alignment and corner
  // mirroring work on it. Four children in three fixed columns, filled vertically, make 2 rows and
  // so use only 2 columns.
  const int usedCols = startAxis == Axis::Horizontal ? std::min(cols, n) : CeilDiv(n, rows);
  const int usedRows = startAxis == Axis::Horizontal ? CeilDiv(n, cols) : std::min(rows, n);

  const RectTransform* self = GetComponent<RectTransform>();
  Rect own = self ? self->rect() : Rect{};
  float blockW = static_cast<float>(usedCols) * cellSize.x +
                 static_cast<float>(std::max(usedCols - 1, 0)) * spacing.x;
  float blockH = static_cast<float>(usedRows) * cellSize.y +
                 static_cast<float>(std::max(usedRows - 1, 0)) * spacing.y;
  float innerW = own.width - static_cast<float>(padding.left + padding.right);
  float innerH = own.height - static_cast<float>(padding.top + padding.bottom);
  // Reads the anchor as an index into a 3 by 3 table, row by row: 5 gives alignX 1 and alignY 0.5,
  // the right edge at mid-height.
  int a = static_cast<int>(childAlignment);
  float alignX = (a % 3) * 0.5f, alignY = (a / 3) * 0.5f;  // 0 = left/top
  float startX = static_cast<float>(padding.left) + (innerW - blockW) * alignX;
  float startY = static_cast<float>(padding.top) + (innerH - blockH) * alignY;

  for (int i = 0; i < n; ++i) {
    int line = i / perLine, along = i % perLine;
    int col = startAxis == Axis::Horizontal ? along : line;
    int row = startAxis == Axis::Horizontal ? line : along;
    if (startCorner == Corner::UpperRight || startCorner == Corner::LowerRight)
      col = usedCols - 1 - col;
    if (startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight)
      row = usedRows - 1 - row;
    RectTransform* c = children[static_cast<std::size_t>(i)];
    float x = startX + static_cast<float>(col) * (cellSize.x + spacing.x);
    float y = startY + static_cast<float>(row) * (cellSize.y + spacing.y);
    c->anchorMin = c->anchorMax = {0, 1};
    c->sizeDelta = cellSize;
    // x and y run right and down from the top-left anchor while anchored positions run up, hence
    // the minus. A centred pivot in a 100 by 100 cell at x 10, y 20 lands at (60, -70).
    c->anchoredPosition = {x + c->pivot.x * cellSize.x, -(y + (1 - c->pivot.y) * cellSize.y)};
  }
}

}  // namespace engine
