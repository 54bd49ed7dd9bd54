#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/Text.h"

namespace engine {

// Text drawn in the 3D world at its object's transform, readable from the object's -Z side (like
// a quad). `characterSize` is the world height of one line; `fontSize` is the resolution the
// front end rasterises the glyphs at.
class TextMesh : public Component {
 public:
  std::string text;
  float fontSize = 10;
  float characterSize = 0.1f;
  TextAnchor anchor = TextAnchor::MiddleCenter;
  TextAnchor alignment = TextAnchor::UpperLeft;
  Color color = Color::white();
  bool richText = true;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }

 private:
  bool enabled_ = true;
};

}  // namespace engine
