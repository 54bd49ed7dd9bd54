/*
 * Builds one line out of `names` from scratch on each refresh, first at start and then whenever
 * the manager runs the registered callback. The registration id links start and destruction: 0
 * means nothing is registered, as real ids start at 1.
 */
#include "game/localization/LocalizeNames.h"

#include "engine/core/Engine.h"
#include "engine/ui/Text.h"
#include "game/localization/LocalizationManager.h"
#include "game/localization/LocalizedLabel.h"

namespace game {

void LocalizeNames::Start() {
  Refresh();
  LocalizationManager* manager = LocalizationManager::instance.get();
  if (manager == nullptr) return;
  callbackCounter = manager->RegisterCallback([self = engine::Ref<LocalizeNames>(this)] {
    if (self) self->Refresh();
  });
}

void LocalizeNames::OnDestroy() {
  if (callbackCounter == 0) return;
  if (LocalizationManager* manager = LocalizationManager::instance.get())
    manager->UnRegisterCallback(callbackCounter);
  callbackCounter = 0;
}

void LocalizeNames::Refresh() {
  auto* label = GetComponent<engine::TextLabel>();
  if (label == nullptr) {
    engine().log().Warning("LocalizeNames on " + gameObject().name() + " has no text label");
    return;
  }
  LocalizationManager* manager = LocalizationManager::instance.get();
  std::string line;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes only between names: "A" and "B" with " - " give "A - B". An empty list
    // writes an empty line.
    if (i > 0) line += separator;
    line += manager != nullptr ? manager->LocalizeName(names[i]) : names[i];
  }
  localized_label::Write(*label, line);
}

}  // namespace game
