#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/ui/Text.h"

namespace game {

// Makes the label on its scene object follow the current language. The label's authored text
// (or the last text handed to UpdateText) is a key of the language table; the label shows the
// key's text in the current language, or the key itself when the table has none, and shows it
// again on every language refresh. A right-to-left fixer on the same object writes the label.
class LocalizeText : public engine::Behaviour {
 public:
  engine::Ref<engine::TextLabel> text;
  std::string textToDisplay;
  std::int64_t callbackCounter = 0;
  bool isInitialized = false;

  void Start() override;
  void OnDestroy() override;

  // Shows `_text` localized; `_text` becomes the key used by later refreshes. Works before the
  // component first ran, and the authored label text is then no longer used.
  void UpdateText(std::string _text);
  void OnUpdateLanguage();

 private:
  engine::TextLabel* Label();
};

}  // namespace game
