/*
 * Finds the canvas a graphic belongs to and decides whether a screen point hits it. Masks are
 * looked up from the graphic's own object upwards, and rectangles are compared in screen pixels.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
  return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
  const RectTransform* rt = rectTransform();
  if (rt) return rt->rootCanvas();
  Canvas* found = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
  return found;
}

bool Graphic::Raycast(Vector2 p) const {
  const RectTransform* rt = rectTransform();
  if (!rt || !rt->GetScreenRect().Contains(p)) return false;
  for (const Transform* t = &transform(); t; t = t->parent()) {
    const RectMask2D* mask = t->gameObject().GetComponent<RectMask2D>();
    // Disabled masks do not clip, and a mask without a RectTransform has no rectangle to test
    // against, so it is passed over too.
    if (!mask || !mask->enabled()) continue;
    const RectTransform* mr = t->gameObject().GetComponent<RectTransform>();
    if (mr && !mr->GetScreenRect().Contains(p)) return false;
  }
  return true;
}

}  // namespace engine
