#pragma once

#include "engine/math/Vector2.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger (or the mouse, as finger 0) during one frame. Positions are screen pixels, origin
// lower-left.
struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;  // movement since the last frame
  Vector2 startPosition;  // where the finger went down
  TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine
