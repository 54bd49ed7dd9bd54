/*
 * Gives labels the components that localize them and offers two ways to write: Write takes
 * finished text, while Show takes a key and translates it first. Both use the object's fixer when
 * it has one.
 */
#include "game/localization/LocalizedLabel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/localization/FixArabicLegacyText.h"
#include "game/localization/FixArabicTextMeshPro.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizeText.h"

#include <utility>

namespace game::localized_label {

void AddFixer(engine::TextLabel& label) {
  engine::GameObject& object = label.gameObject();
  // Asking for the shared type finds either kind of fixer, so a repeated call adds no second one.
  if (object.GetComponent<ArabicFix>() != nullptr) return;
  if (dynamic_cast<engine::TextMeshPro*>(&label) != nullptr)
    object.AddComponent<FixArabicTextMeshPro>();
  else
    object.AddComponent<FixArabicLegacyText>();
}

void Localize(engine::TextLabel& label) {
  AddFixer(label);
  engine::GameObject& object = label.gameObject();
  if (object.GetComponent<LocalizeText>() == nullptr) object.AddComponent<LocalizeText>();
}

void Write(engine::TextLabel& label, const std::string& text) {
  if (auto* fixer = label.GetComponent<ArabicFix>())
    fixer->FixText(text);
  else
    label.text = text;
}

void Show(engine::TextLabel* label, const std::string& key) {
  if (label == nullptr) return;
  // The component must receive the new key itself: text written past it would be replaced by the
  // old key's text on the next refresh.
  if (auto* localize = label->GetComponent<LocalizeText>()) {
    localize->UpdateText(key);
    return;
  }
  // Without that component the key is translated just this once, and stays as written when no text
  // is found.
  std::string text = key;
  if (LocalizationManager* manager = LocalizationManager::instance.get()) {
    std::string localized = manager->LocalizeText(key);
    if (!localized.empty()) text = std::move(localized);
  }
  Write(*label, text);
}

}  // namespace game::localized_label
