/*
 * Fills the rich text label by shaping what it holds or by writing a given text, with the label
 * looked up afresh each time.
 */
#include "game/localization/FixArabicTextMeshPro.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace game {

engine::TextMeshPro* FixArabicTextMeshPro::Label() {
  auto* label = GetComponent<engine::TextMeshPro>();
  if (label == nullptr) {
    engine().log().Warning("FixArabicTextMeshPro on " + gameObject().name() +
                           " has no rich text label to write");
  }
  return label;
}

void FixArabicTextMeshPro::FixText() {
  if (!ShapingApplies(ignoreSelectedLanguage)) return;
  // The shaped text replaces its source, so a second call takes already shaped text as input.
  if (engine::TextMeshPro* label = Label()) label->text = Shape(label->text);
}

void FixArabicTextMeshPro::FixText(const std::string& _text) {
  engine::TextMeshPro* label = Label();
  if (label == nullptr) return;
  // Written even when shaping does not apply; the text then goes in as given.
  label->text = ShapingApplies(ignoreSelectedLanguage) ? Shape(_text) : _text;
}

}  // namespace game
