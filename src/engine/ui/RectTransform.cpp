/*
 * Resolves anchors, pivot and offsets into a mapping from local units to screen pixels. Size and
 * screen queries rest on ComputeFrame, which climbs to the nearest ancestor rectangle and recurses
 * until a root canvas or the bare screen supplies the base. Nothing is cached, so a query costs a
 * walk up the hierarchy but sees changed fields at once.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

Vector2 Mul(Vector2 a, Vector2 b) {
  return {a.x * b.x, a.y * b.y};
}

// The frame of the screen, or of a root canvas: the rect covers the screen between its insets
// (all of it when nothing covers a strip of it).
RectTransform::Frame ScreenFrame(const Engine& engine, float scaleFactor) {
  const UiScreenArea area = UiArea(engine);
  const float w = area.width, bottom = area.bottom, h = area.height;
  // A scale factor that is not positive counts as 1, which keeps the divisions below valid. A 1920
  // by 1080 area at factor 2 gives origin (960, 540) and a 960 by 540 rect starting at (-480,
  // -270).
  float sf = scaleFactor > 0 ? scaleFactor : 1;
  RectTransform::Frame f;
  f.origin = {w * 0.5f, bottom + h * 0.5f};
  f.scale = {sf, sf};
  f.rect = {-w * 0.5f / sf, -h * 0.5f / sf, w / sf, h / sf};
  return f;
}

}  // namespace

UiScreenArea UiArea(const Engine& engine) {
  const float full = static_cast<float>(engine.screenHeight());
  // The UI keeps at least half the screen whatever the insets say.
  const float top = std::min(engine.screenInsetTop(), full * 0.25f);
  // Each inset is capped at a quarter separately: on a 2000 pixel screen, insets of 600 and 100
  // become 500 and 100, leaving 1400.
  const float bottom = std::min(engine.screenInsetBottom(), full * 0.25f);
  return {static_cast<float>(engine.screenWidth()), bottom, full - top - bottom};
}

void RectTransform::Set(Vector2 aMin, Vector2 aMax, Vector2 p, Vector2 pos, Vector2 size) {
  anchorMin = aMin;
  anchorMax = aMax;
  pivot = p;
  anchoredPosition = pos;
  sizeDelta = size;
}

void RectTransform::Stretch() {
  Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}

RectTransform::Frame RectTransform::ComputeFrame() const {
  // A root canvas's own rect is driven: it covers the screen.
  if (const Canvas* own = GetComponent<Canvas>(); own && own->isRootCanvas())
    return ScreenFrame(engine(), own->scaleFactor());
  // Stays in use when no ancestor has a RectTransform or a root canvas.
  Frame parent = ScreenFrame(engine(), 1);
  for (const Transform* t = transform().parent(); t; t = t->parent()) {
    if (const auto* r = t->gameObject().GetComponent<RectTransform>()) {
      parent = r->ComputeFrame();
      break;
    }
    if (const auto* c = t->gameObject().GetComponent<Canvas>(); c && c->isRootCanvas()) {
      parent = ScreenFrame(engine(), c->scaleFactor());
      break;
    }
  }
  Vector2 pmin{parent.rect.x, parent.rect.y};
  Vector2 psize{parent.rect.width, parent.rect.height};
  Vector2 aMin = pmin + Mul(psize, anchorMin);
  Vector2 aMax = pmin + Mul(psize, anchorMax);
  // Stretched anchors make sizeDelta a correction: a parent 800 wide with anchors 0 to 1 and
  // sizeDelta -20 gives 780. With equal anchors the span is 0 and sizeDelta is the size itself.
  Vector2 sz = (aMax - aMin) + sizeDelta;
  Vector2 pivotInParent = aMin + Mul(aMax - aMin, pivot) + anchoredPosition;

  const Vector3& ls = transform().localScale();
  Frame f;
  // The pivot is placed with the parent's scale alone; the element's own scale enters only the
  // next line, so scaling leaves the pivot where it is.
  f.origin = parent.origin + Mul(parent.scale, pivotInParent);
  f.scale = Mul(parent.scale, {ls.x, ls.y});
  f.rect = {-pivot.x * sz.x, -pivot.y * sz.y, sz.x, sz.y};
  return f;
}

Rect RectTransform::rect() const {
  return ComputeFrame().rect;
}

Vector2 RectTransform::size() const {
  Rect r = rect();
  return {r.width, r.height};
}

// Size is anchor span plus sizeDelta, so adding the difference hits the target: span 200 and
// sizeDelta 100 make 300, and asking for 250 turns sizeDelta into 50.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  float current = axis == 0 ? rect().width : rect().height;
  if (axis == 0)
    sizeDelta.x += size - current;
  else
    sizeDelta.y += size - current;
}

Rect RectTransform::GetScreenRect() const {
  Frame f = ComputeFrame();
  float x0 = f.origin.x + f.scale.x * f.rect.x;
  float x1 = f.origin.x + f.scale.x * f.rect.xMax();
  float y0 = f.origin.y + f.scale.y * f.rect.y;
  float y1 = f.origin.y + f.scale.y * f.rect.yMax();
  // A negative scale swaps the edges, so the smaller one becomes the origin and the size stays
  // positive.
  return {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
}

Vector2 RectTransform::ScreenPointToLocal(Vector2 p) const {
  Frame f = ComputeFrame();
  // Scales close to zero are replaced by a tiny positive one to avoid dividing by zero.
  float sx = std::fabs(f.scale.x) > 1e-6f ? f.scale.x : 1e-6f;
  float sy = std::fabs(f.scale.y) > 1e-6f ? f.scale.y : 1e-6f;
  return {(p.x - f.origin.x) / sx, (p.y - f.origin.y) / sy};
}

Vector2 RectTransform::screenScale() const {
  return ComputeFrame().scale;
}

// Each canvas found replaces the one before, so the outermost wins; the search includes this
// object.
Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = &transform(); t; t = t->parent())
    if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
  return found;
}

}  // namespace engine
