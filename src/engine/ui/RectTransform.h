#pragma once

#include "engine/core/Component.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {

class Canvas;
class Engine;

// The layout rectangle of a UI element, relative to its parent's rectangle (the nearest ancestor
// with a RectTransform, or the canvas; outside any canvas, the screen). Units are canvas units:
// screen pixels divided by the canvas's scale factor. The object's Transform supplies the
// hierarchy and its local scale (x, y), applied about the pivot; rotation is not used.
// The part of the screen the UI lays out in: all of it between the screen insets, of which it
// keeps at least half. `bottom` and `height` in pixels.
struct UiScreenArea {
  float width, bottom, height;
};
UiScreenArea UiArea(const Engine& engine);

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;     // pivot relative to the anchors' reference point
  Vector2 sizeDelta{100, 100};  // size minus the anchors' span

  // Convenience for builders: anchors, pivot, position and size in one call.
  void Set(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
           Vector2 sizeDelta);
  // Fills the parent (anchors 0..1, no offsets).
  void Stretch();

  // The rectangle in local units, relative to the pivot.
  Rect rect() const;
  Vector2 size() const;
  // Sets the size along one axis (0 = x, 1 = y) by adjusting sizeDelta for the current anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle in screen pixels (origin lower-left, y up).
  Rect GetScreenRect() const;
  Vector2 ScreenPointToLocal(Vector2 screenPoint) const;  // relative to the pivot
  // Screen pixels per local unit (canvas scale times the accumulated local scales).
  Vector2 screenScale() const;

  // The canvas this element lives on (the outermost one above it), or null.
  Canvas* rootCanvas() const;

  // Internal: a local-to-screen mapping (screen = origin + scale * local) and the local rect.
  struct Frame {
    Vector2 origin;
    Vector2 scale{1, 1};
    Rect rect;
  };
  Frame ComputeFrame() const;
};

}  // namespace engine
