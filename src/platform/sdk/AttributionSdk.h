#pragma once

#include <memory>
#include <string>

namespace platform::sdk {

// The install-attribution SDK as the game uses it: a shared instance per process (the first
// request creates it with its API key, later requests return the same one), the app-store type,
// connect (start or resume an attribution session, no deep-link handler) and named events. The
// game reads no result. A binding of the real SDK on a phone implements these interfaces;
// AttributionSdkSimulator stands in for it here.

enum class AppStoreType { Unspecified, GooglePlay, Amazon, Other };

const char* ToString(AppStoreType type);

class AttributionInstance {
 public:
  virtual ~AttributionInstance() = default;
  virtual void SetAppStoreType(AppStoreType type) = 0;
  virtual void Connect() = 0;
  virtual void SendEvent(const std::string& eventName) = 0;
};

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  virtual std::shared_ptr<AttributionInstance> GetInstance(const std::string& apiKey) = 0;
};

}  // namespace platform::sdk
