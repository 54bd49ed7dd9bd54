/*
 * Decides whether a label's text needs shaping and passes it to the platform fixer with this
 * component's two options.
 */
#include "game/localization/ArabicFix.h"

#include "game/localization/LocalizationManager.h"
#include "platform/text/ArabicFixer.h"

namespace game {

bool ArabicFix::ShapingApplies(bool ignoreSelectedLanguage) {
  if (ignoreSelectedLanguage) return true;
  LocalizationManager* manager = LocalizationManager::instance.get();
  // Without a manager, shaping is off unless the language is ignored.
  return manager != nullptr && manager->IsArabicStyleLanguage();
}

std::string ArabicFix::Shape(const std::string& text) const {
  return platform::ArabicFixer::Fix(text, showTashkeel, useHinduNumbers);
}

}  // namespace game
