/*
 * Fills the plain label by shaping what it holds or by writing a given text; both look the label
 * up on each call.
 */
#include "game/localization/FixArabicLegacyText.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace game {

engine::Text* FixArabicLegacyText::Label() {
  auto* label = GetComponent<engine::Text>();
  if (label == nullptr) {
    engine().log().Warning("FixArabicLegacyText on " + gameObject().name() +
                           " has no text label to write");
  }
  return label;
}

void FixArabicLegacyText::FixText() {
  // Tested before the lookup, so a missing label gives no warning when there is nothing to shape.
  if (!ShapingApplies(ignoreSelectedLanguage)) return;
  if (engine::Text* label = Label()) label->text = Shape(label->text);
}

void FixArabicLegacyText::FixText(const std::string& _text) {
  engine::Text* label = Label();
  if (label == nullptr) return;
  label->text = ShapingApplies(ignoreSelectedLanguage) ? Shape(_text) : _text;
}

}  // namespace game
