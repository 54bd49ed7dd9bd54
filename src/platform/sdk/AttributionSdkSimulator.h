#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdk/AttributionScript.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SdkCallLog.h"
#include "platform/sdk/SdkDispatcher.h"

namespace engine {
class Log;
}

namespace platform::sdk {

struct AttributionSdkSimulatorOptions {
  SdkDelivery delivery = SdkDelivery::Threaded;
  std::uint64_t seed = 0;
  AttributionScript script;
  // The local outbox that stands in for the service: one JSON line per delivered session or
  // event. Empty: kept in memory only.
  std::filesystem::path outboxFile;
  engine::Log* log = nullptr;
};

// Stands in for the attribution SDK. Sends happen on its dispatcher after the scripted latency;
// the API key is never written to the outbox, the log or the call record.
class AttributionSdkSimulator final : public AttributionSdk {
 public:
  explicit AttributionSdkSimulator(AttributionSdkSimulatorOptions options);
  ~AttributionSdkSimulator() override;
  AttributionSdkSimulator(const AttributionSdkSimulator&) = delete;
  AttributionSdkSimulator& operator=(const AttributionSdkSimulator&) = delete;

  std::shared_ptr<AttributionInstance> GetInstance(const std::string& apiKey) override;

  const SdkCallLog& calls() const;
  SdkDispatcher& dispatcher();
  void Advance(double ms);

  int InstancesCreated() const;
  std::string InstanceApiKey() const;               // the key the shared instance was created with
  std::vector<std::string> DeliveredLines() const;  // what reached the outbox, in order
  int WaitingCount() const;                         // sends kept after a network error

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace platform::sdk
