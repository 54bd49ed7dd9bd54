#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Text.h"

namespace engine {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// Arranges its active children with RectTransforms in a grid of equal cells, row by row from the
// top-left (or column by column with startAxis Vertical). The layout runs every frame before
// pointer events and after the frame, and on demand with SetLayout().
class GridLayoutGroup : public Behaviour {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

  RectOffset padding;
  Vector2 cellSize{100, 100};
  Vector2 spacing;
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  Constraint constraint = Constraint::Flexible;
  // Columns (FixedColumnCount) or rows (FixedRowCount); values below 1 count as 1.
  int constraintCount = 2;

  // The grid's columns and rows for its current children.
  int ColumnCount() const;
  int RowCount() const;
  void SetLayout();
  void OnAttach() override;
  void OnDetach() override;
};

}  // namespace engine
