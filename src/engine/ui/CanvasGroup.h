#pragma once

#include "engine/core/Component.h"

namespace engine {

// Settings for a whole UI subtree: a group that does not block raycasts lets pointers through
// all its graphics; a non-interactable group disables every selectable under it.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  // Groups further up are not consulted.
  bool ignoreParentGroups = false;
};

// Clips its descendants to its rectangle: for drawing, and for pointer hits.
class RectMask2D : public Component {
 public:
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

 private:
  bool enabled_ = true;
};

}  // namespace engine
