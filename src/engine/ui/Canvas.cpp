/*
 * Works out the canvas-to-pixel scale and keeps the canvas registered with the UI event system
 * while it is attached.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvents.h"

namespace engine {

float Canvas::scaleFactor() const {
  if (scaleMode == ScaleMode::ConstantPixelSize)
    return std::isfinite(constantScaleFactor) && constantScaleFactor > 0 ? constantScaleFactor
                                                                         : 1.0f;
  const UiScreenArea area = UiArea(engine());
  float rw = referenceResolution.x, rh = referenceResolution.y;
  // The negated comparisons also catch NaN, keeping unusable sizes out of the divisions and
  // logarithms.
  if (!(rw > 0) || !(rh > 0) || !(area.width > 0) || !(area.height > 0)) return 1.0f;
  if (screenMatchMode == ScreenMatchMode::Expand)
    return std::min(area.width / rw, area.height / rh);
  float logW = std::log2(area.width / rw);
  float logH = std::log2(area.height / rh);
  float match = std::isfinite(matchWidthOrHeight) ? Mathf::Clamp01(matchWidthOrHeight) : 0.5f;
  // Blending logarithms blends the ratios geometrically: a 3840 x 1080 area against 1920 x 1080
  // has logs 1 and 0, so match 0.5 gives 2^0.5, about 1.41.
  return std::exp2(Mathf::LerpUnclamped(logW, logH, match));
}

bool Canvas::isRootCanvas() const {
  // Starting at the parent keeps this canvas from counting itself.
  for (const Transform* t = transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

void Canvas::OnAttach() {
  // Pointer events need the UI event system; a canvas brings it into being.
  engine().Get<UIEvents>().Register(this);
}

void Canvas::OnDetach() {
  // Unlike attaching, detaching tolerates an absent event system.
  if (auto* ui = engine().TryGet<UIEvents>()) ui->Unregister(this);
}

}  // namespace engine
