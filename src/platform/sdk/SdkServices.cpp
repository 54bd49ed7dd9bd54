/*
 * Holds the four SDKs behind plain pointers that lead either to simulators owned here or to
 * bindings owned by the caller. Choosing either set first destroys the simulators in use, so
 * references handed out earlier by the accessors must not be kept across a change. If nothing has
 * been chosen, the first accessor call creates default simulators. In manual delivery, EndFrame is
 * what moves simulated time forward.
 */
#include "platform/sdk/SdkServices.h"

#include "engine/core/Engine.h"

namespace platform::sdk {

SdkServices::SdkServices(engine::Engine& engine) : Subsystem(engine) {}

SdkServices::~SdkServices() {
  // Keeps the shutdown order the same as on a replacement; left to the members, destruction would
  // run in reverse order of declaration.
  ShutDownSimulators();
}

void SdkServices::ShutDownSimulators() {
  // Each destructor joins its simulator's worker before the next goes.
  consentSim_.reset();
  mediationSim_.reset();
  adNetworkSim_.reset();
  attributionSim_.reset();
  // These may point into the simulators just destroyed. Where they point to bindings, only the
  // pointers are dropped and the caller's objects live on.
  consent_ = nullptr;
  mediation_ = nullptr;
  adNetwork_ = nullptr;
  attribution_ = nullptr;
}

void SdkServices::UseSimulators(const SdkSimulatorSettings& settings) {
  ShutDownSimulators();
  engine::Engine& e = engine();
  const std::string& data = e.persistentDataPath();

  ConsentSdkSimulatorOptions consent;
  consent.delivery = settings.delivery;
  consent.seed = settings.ConsentSeed();
  consent.script = settings.consent;
  // The file name is appended as it is, so the data path has to end in a separator. In a folder
  // that cannot be written, the option keeps its default.
  if (e.dataFolderWritable()) consent.stateFile = data + "consent_sdk.json";
  consent.log = &e.log();
  consentSim_ = std::make_unique<ConsentSdkSimulator>(std::move(consent));

  MediationSdkSimulatorOptions mediation;
  mediation.delivery = settings.delivery;
  mediation.seed = settings.MediationSeed();
  mediation.script = settings.mediation;
  mediation.log = &e.log();
  mediationSim_ = std::make_unique<MediationSdkSimulator>(std::move(mediation));

  AdNetworkSdkSimulatorOptions adNetwork;
  adNetwork.delivery = settings.delivery;
  adNetwork.seed = settings.AdNetworkSeed();
  adNetwork.script = settings.adNetwork;
  adNetwork.log = &e.log();
  // The executor holds the queue's address and outlives this function, so the queue must outlive
  // the simulator.
  engine::MainThreadQueue* queue = &e.mainThread();
  adNetwork.updateExecutor = [queue](std::function<void()> action) {
    queue->Post(std::move(action));
  };
  adNetworkSim_ = std::make_unique<AdNetworkSdkSimulator>(std::move(adNetwork));

  AttributionSdkSimulatorOptions attribution;
  attribution.delivery = settings.delivery;
  attribution.seed = settings.AttributionSeed();
  attribution.script = settings.attribution;
  if (e.dataFolderWritable()) attribution.outboxFile = data + "attribution_outbox.jsonl";
  attribution.log = &e.log();
  attributionSim_ = std::make_unique<AttributionSdkSimulator>(std::move(attribution));

  consent_ = consentSim_.get();
  mediation_ = mediationSim_.get();
  adNetwork_ = adNetworkSim_.get();
  attribution_ = attributionSim_.get();
  advanceWithFrames_ = settings.delivery == SdkDelivery::Manual;
  chosen_ = true;
}

void SdkServices::UseBindings(ConsentSdk& consent, MediationSdk& mediation, AdNetworkSdk& adNetwork,
                              AttributionSdk& attribution) {
  ShutDownSimulators();
  consent_ = &consent;
  mediation_ = &mediation;
  adNetwork_ = &adNetwork;
  attribution_ = &attribution;
  advanceWithFrames_ = false;
  chosen_ = true;
}

void SdkServices::EnsureChosen() {
  // The simulator getters in the header do not pass through here: they return null until a choice
  // is made or an SDK accessor is called.
  if (!chosen_) UseSimulators(SdkSimulatorSettings{});
}

ConsentSdk& SdkServices::consent() {
  EnsureChosen();
  return *consent_;
}

MediationSdk& SdkServices::mediation() {
  EnsureChosen();
  return *mediation_;
}

AdNetworkSdk& SdkServices::adNetwork() {
  EnsureChosen();
  return *adNetwork_;
}

AttributionSdk& SdkServices::attribution() {
  EnsureChosen();
  return *attribution_;
}

void SdkServices::EndFrame() {
  if (!advanceWithFrames_) return;
  // Frame time is in seconds and the simulators count milliseconds: a 0.02 s frame advances them
  // by 20.
  const double ms = static_cast<double>(engine().time().unscaledDeltaTime) * 1000.0;
  // The fixed order of these calls also fixes the order of callbacks from different simulators
  // within one frame, which a replay depends on.
  if (consentSim_) consentSim_->Advance(ms);
  if (mediationSim_) mediationSim_->Advance(ms);
  if (adNetworkSim_) adNetworkSim_->Advance(ms);
  if (attributionSim_) attributionSim_->Advance(ms);
}

}  // namespace platform::sdk
