#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"

namespace platform::sdk {
class AttributionSdk;
}

namespace game {

// Reports the application's sessions to the install-attribution service: a connect when it
// first runs, on every return from the background and on each new load of its scene. It reads
// no result and touches no game state.
class TenjinManager : public engine::Behaviour {
 public:
  static engine::Ref<TenjinManager> instance;
  std::string tenjinAndroidKey;  // designer: the API key of the Android build
  std::string tenjinIosKey;      // designer: the API key of an iOS build; unused here
  // Designer: the Android key comes from the stored setting kApiKeySetting (the simulators' test
  // key by default) instead of tenjinAndroidKey. An empty or malformed key turns attribution off.
  bool keyFromSettings = false;
  static constexpr const char* kApiKeySetting = "TenjinApiKey";

  void TenjinConnect();
  // Sends an event with this name, unchanged, and no value.
  void CallTenjinEvent(const std::string& _eventName);

  void Start() override;
  void OnApplicationPause(bool paused) override;

 private:
  platform::sdk::AttributionSdk& Sdk() const;

  std::string tenjinKey;
  bool keyRefused_ = false;
};

}  // namespace game
