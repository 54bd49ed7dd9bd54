#pragma once

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"

namespace engine {

// The root of a screen-space UI tree. Its rectangle covers the screen; its scale factor turns
// canvas units into pixels. With ScaleWithScreenSize the layout is authored for
// `referenceResolution` and scaled to the screen, matching the width (match 0), the height
// (match 1) or a blend in between (geometric, so a screen twice as wide and half as tall as the
// reference at match 0.5 keeps scale 1). With Expand the whole reference rectangle fits the
// screen at any aspect ratio: the scale is the smaller of the two ratios, and the canvas grows
// in the other direction. The screen here is the part between the screen insets.
class Canvas : public Component {
 public:
  enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
  enum class ScreenMatchMode { MatchWidthOrHeight, Expand };

  ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  Vector2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;
  float constantScaleFactor = 1;  // ConstantPixelSize
  // Canvases draw and take pointer hits in ascending order; higher is on top.
  int sortingOrder = 0;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

  float scaleFactor() const;
  // No canvas above this one.
  bool isRootCanvas() const;

  void OnAttach() override;
  void OnDetach() override;

 private:
  bool enabled_ = true;
};

}  // namespace engine
