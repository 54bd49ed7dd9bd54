/*
 * Keeps a table key apart from the text on display, so that each language refresh can look the key
 * up again. Start settles the key, shows it and registers for refreshes; each refresh goes back
 * through UpdateText with the stored key.
 */
#include "game/localization/LocalizeText.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/localization/ArabicFix.h"
#include "game/localization/LocalizationManager.h"

namespace game {

engine::TextLabel* LocalizeText::Label() {
  if (!text) text = GetComponent<engine::TextLabel>();
  return text.get();
}

void LocalizeText::Start() {
  engine::TextLabel* label = Label();
  // Read before UpdateText overwrites the label. A key handed over earlier has set `isInitialized`
  // and wins.
  if (!isInitialized) textToDisplay = label != nullptr ? label->text : std::string();
  UpdateText(textToDisplay);

  LocalizationManager* manager = LocalizationManager::instance.get();
  if (manager == nullptr) {
    engine().log().Warning("LocalizeText on " + gameObject().name() +
                           ": no localization manager; the text will not follow the language");
    return;
  }
  callbackCounter = manager->RegisterCallback([self = engine::Ref<LocalizeText>(this)] {
    if (self) self->OnUpdateLanguage();
  });
}

void LocalizeText::OnDestroy() {
  if (callbackCounter == 0) return;
  if (LocalizationManager* manager = LocalizationManager::instance.get()) {
    manager->UnRegisterCallback(callbackCounter);
  }
  callbackCounter = 0;
}

void LocalizeText::UpdateText(std::string _text) {
  // Stored before `_text` is replaced by its translation; otherwise the next refresh would look up
  // translated text instead of the key.
  textToDisplay = _text;
  isInitialized = true;

  if (LocalizationManager* manager = LocalizationManager::instance.get()) {
    std::string localized = manager->LocalizeText(_text);
    if (!localized.empty()) _text = std::move(localized);
  }

  // The fixer takes over the writing, so returning here keeps the unfixed text from being put over
  // its result.
  if (auto* fixer = GetComponent<ArabicFix>()) {
    fixer->FixText(_text);
    return;
  }
  if (engine::TextLabel* label = Label()) {
    label->text = std::move(_text);
  } else {
    engine().log().Warning("LocalizeText on " + gameObject().name() + " has no text label");
  }
}

void LocalizeText::OnUpdateLanguage() {
  UpdateText(textToDisplay);
}

}  // namespace game
