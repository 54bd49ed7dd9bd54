#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace engine {

class Canvas;
class RectTransform;

// Something drawn on a canvas in its RectTransform's rectangle. An active, enabled graphic with
// `raycastTarget` set catches pointer presses at its rectangle (and blocks what lies below it).
class Graphic : public Behaviour {
 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // The element's rect transform; null when the object has none (then it is never hit).
  RectTransform* rectTransform() const;
  Canvas* canvas() const;
  // The screen point lies inside this graphic's rectangle and inside every enclosing mask.
  virtual bool Raycast(Vector2 screenPoint) const;
};

}  // namespace engine
