/*
 * Keeps one manager alive across scene loads and sends connects and events through the attribution
 * SDK. Start settles the key before its own connect; returns from the background and events reuse
 * it, and a refused key makes both return early.
 */
#include "game/attribution/TenjinManager.h"

#include "engine/core/Engine.h"
#include "game/ads/SdkIdSetting.h"
#include "platform/sdk/SdkIds.h"
#include "platform/sdk/SdkServices.h"

namespace game {

engine::Ref<TenjinManager> TenjinManager::instance;

platform::sdk::AttributionSdk& TenjinManager::Sdk() const {
  return engine().Get<platform::sdk::SdkServices>().attribution();
}

void TenjinManager::Start() {
  if (!instance) {
    instance = this;
    engine().DontDestroyOnLoad(&gameObject());
    if (keyFromSettings) {
      tenjinAndroidKey = AdsMediation::ReadSdkId(
          engine(), {kApiKeySetting, platform::sdk::test_ids::kAttributionApiKey,
                     platform::sdk::IsAttributionApiKey, "attribution is off for this run"});
      // Only a key read from settings can be refused; an empty designer key still goes to the SDK.
      keyRefused_ = tenjinAndroidKey.empty();
    }
    tenjinKey = tenjinAndroidKey;
  } else {
    // A copy from a new load of this scene: it goes, but the live manager connects again.
    engine().Destroy(&gameObject());
  }
  // Called through instance because a copy's own tenjinKey is still empty: only the first
  // manager's Start fills it.
  instance->TenjinConnect();
}

void TenjinManager::OnApplicationPause(bool paused) {
  if (!paused) TenjinConnect();
}

void TenjinManager::TenjinConnect() {
  if (keyRefused_) return;  // said once when the key was read
  auto tenjin = Sdk().GetInstance(tenjinKey);
  tenjin->SetAppStoreType(platform::sdk::AppStoreType::GooglePlay);
  tenjin->Connect();
}

void TenjinManager::CallTenjinEvent(const std::string& _eventName) {
  if (keyRefused_) return;
  Sdk().GetInstance(tenjinKey)->SendEvent(_eventName);
}

}  // namespace game
