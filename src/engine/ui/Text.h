#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// What every UI label holds. The front end lays the text out in the element's rectangle.
class TextLabel : public Graphic {
 public:
  std::string text;
  float fontSize = 14;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = false;  // interpret <b>, <i>, <color>, <size> tags
  bool bold = false;
  bool italic = false;
  float lineSpacing = 1;
  bool wrap = true;

 protected:
  TextLabel() = default;
};

// A plain text label.
class Text : public TextLabel {};

// A rich-text label: tags are interpreted by default and the size can fit the rectangle.
class TextMeshPro : public TextLabel {
 public:
  TextMeshPro() {
    richText = true;
    fontSize = 36;
  }
  bool enableAutoSizing = false;
  float fontSizeMin = 18;
  float fontSizeMax = 72;
};

}  // namespace engine
