#pragma once

#include <string>

#include "game/localization/ArabicFix.h"

namespace engine {
class Text;
}

namespace game {

// Right-to-left fixer of the plain text label on its own scene object.
class FixArabicLegacyText : public ArabicFix {
 public:
  bool ignoreSelectedLanguage = false;

  void FixText() override;
  void FixText(const std::string& _text) override;

 private:
  engine::Text* Label();
};

}  // namespace game
