#pragma once

#include <string>

#include "game/localization/ArabicFix.h"

namespace engine {
class TextMeshPro;
}

namespace game {

// Right-to-left fixer of the rich text label on its own scene object.
class FixArabicTextMeshPro : public ArabicFix {
 public:
  bool ignoreSelectedLanguage = false;

  void FixText() override;
  void FixText(const std::string& _text) override;

 private:
  engine::TextMeshPro* Label();
};

}  // namespace game
