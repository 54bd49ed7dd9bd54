#pragma once

#include <memory>

#include "engine/core/Subsystem.h"
#include "platform/sdk/AdNetworkSdkSimulator.h"
#include "platform/sdk/AttributionSdkSimulator.h"
#include "platform/sdk/ConsentSdkSimulator.h"
#include "platform/sdk/MediationSdkSimulator.h"
#include "platform/sdk/SdkSimulatorSettings.h"

namespace platform::sdk {

// The engine's access to the consent, mediation, ad-network and attribution SDKs. On this machine
// they are the simulators, made from SdkSimulatorSettings with their files in the data folder
// ("consent_sdk.json", "attribution_outbox.jsonl"); a phone build hands in real bindings.
//
// In manual delivery the simulators follow the engine's real (unscaled) frame time: each frame
// end advances them, so a headless run or a test replays exactly. Their callbacks then arrive
// on the main thread at the frame end; in threaded delivery they arrive on the simulators'
// workers. The ad-network SDK's main-thread executor posts to the engine's main-thread queue.
class SdkServices : public engine::Subsystem {
 public:
  explicit SdkServices(engine::Engine& engine);
  ~SdkServices() override;

  // Replaces the SDKs with simulators made from `settings` (the previous ones shut down).
  void UseSimulators(const SdkSimulatorSettings& settings);
  // Real SDK bindings, owned by the caller and outliving the engine.
  void UseBindings(ConsentSdk& consent, MediationSdk& mediation, AdNetworkSdk& adNetwork,
                   AttributionSdk& attribution);

  // The SDKs in use; simulators with default settings when nothing was chosen.
  ConsentSdk& consent();
  MediationSdk& mediation();
  AdNetworkSdk& adNetwork();
  AttributionSdk& attribution();

  // The simulators, for the window front end to draw and tests to drive; null with bindings.
  ConsentSdkSimulator* consentSimulator() { return consentSim_.get(); }
  MediationSdkSimulator* mediationSimulator() { return mediationSim_.get(); }
  AdNetworkSdkSimulator* adNetworkSimulator() { return adNetworkSim_.get(); }
  AttributionSdkSimulator* attributionSimulator() { return attributionSim_.get(); }

  void EndFrame() override;

 private:
  void EnsureChosen();
  void ShutDownSimulators();

  bool chosen_ = false;
  bool advanceWithFrames_ = false;
  std::unique_ptr<ConsentSdkSimulator> consentSim_;
  std::unique_ptr<MediationSdkSimulator> mediationSim_;
  std::unique_ptr<AdNetworkSdkSimulator> adNetworkSim_;
  std::unique_ptr<AttributionSdkSimulator> attributionSim_;
  ConsentSdk* consent_ = nullptr;
  MediationSdk* mediation_ = nullptr;
  AdNetworkSdk* adNetwork_ = nullptr;
  AttributionSdk* attribution_ = nullptr;
};

}  // namespace platform::sdk
