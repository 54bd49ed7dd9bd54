#pragma once

#include <string>

namespace engine {
class TextLabel;
}

// Labels that follow the language: the scene data puts a LocalizeText and the right-to-left
// fixer for its kind of label on them; the game shows its texts through them.
namespace game::localized_label {

// Puts LocalizeText and the fixer of the label's kind (FixArabicLegacyText on a plain label,
// FixArabicTextMeshPro on a rich-text one) on the label's object, once.
void Localize(engine::TextLabel& label);

// Puts only the fixer of the label's kind on it, once: for a label whose text the game builds
// from texts already in the current language (the name plate, a mail's header).
void AddFixer(engine::TextLabel& label);

// Writes `text`, already in the current language, into the label: through its fixer (shaped
// while a right-to-left language is selected) when it has one.
void Write(engine::TextLabel& label, const std::string& text);

// Shows `key` on `label` in the current language: through its LocalizeText, so that every
// later language change shows it again; a label without one gets the key's text in the current
// language (the key when the table has none) through its fixer, if it has one.
void Show(engine::TextLabel* label, const std::string& key);

}  // namespace game::localized_label
