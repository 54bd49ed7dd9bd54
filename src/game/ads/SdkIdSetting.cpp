/*
 * Looks up a stored id and lets the setting's own predicate decide whether the caller gets it or
 * an empty text.
 */
#include "game/ads/SdkIdSetting.h"

#include "engine/core/Engine.h"

namespace AdsMediation {

std::string ReadSdkId(engine::Engine& engine, const SdkIdSetting& setting) {
  std::string value = engine.settings().GetString(setting.key, setting.testDefault);
  // The test default passes through this check too.
  if (setting.wellFormed(value)) return value;
  engine.log().Warning(std::string("Stored setting \"") + setting.key + "\" is " +
                       (value.empty() ? "empty" : "malformed") + ": " + setting.withoutIt);
  return {};
}

}  // namespace AdsMediation
