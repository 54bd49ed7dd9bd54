#pragma once

#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace AdsMediation {

// One SDK key or ad unit id held as a stored setting (a text), with the test id as its default.
struct SdkIdSetting {
  const char* key;                       // the stored-settings key
  std::string_view testDefault;          // used when the setting is absent
  bool (*wellFormed)(std::string_view);  // the SDK's shape of the id
  const char* withoutIt;                 // what the game does without it, for the log line
};

// The setting's value, or the empty text when it is empty or malformed. A refusal logs one
// warning naming the setting, never its value: keys are secrets and stay out of the log.
std::string ReadSdkId(engine::Engine& engine, const SdkIdSetting& setting);

}  // namespace AdsMediation
