#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>

#include "platform/sdk/ConsentScript.h"
#include "platform/sdk/ConsentSdk.h"
#include "platform/sdk/SdkCallLog.h"
#include "platform/sdk/SdkDispatcher.h"
#include "platform/sdk/SdkRandom.h"

namespace engine {
class Log;
}

namespace platform::sdk {

struct ConsentSdkSimulatorOptions {
  SdkDelivery delivery = SdkDelivery::Threaded;
  std::uint64_t seed = 0;
  ConsentScript script;
  // Where the consent state is kept across runs; empty: in memory only.
  std::filesystem::path stateFile;
  engine::Log* log = nullptr;
};

// Stands in for the consent SDK. The consent state survives runs in its state file, written
// whole to a temporary file and renamed, so a crash never leaves half a state. Completions come
// through its dispatcher, never inside the call.
class ConsentSdkSimulator final : public ConsentSdk {
 public:
  explicit ConsentSdkSimulator(ConsentSdkSimulatorOptions options);
  ~ConsentSdkSimulator() override;

  void Update(const ConsentRequestParameters& parameters, ConsentCompletion onComplete) override;
  ConsentStatus GetConsentStatus() override;
  PrivacyOptionsRequirementStatus GetPrivacyOptionsRequirementStatus() override;
  void LoadAndShowConsentFormIfRequired(ConsentCompletion onComplete) override;

  const SdkCallLog& calls() const { return calls_; }
  SdkDispatcher& dispatcher() { return dispatcher_; }
  void Advance(double ms) { dispatcher_.Advance(ms); }

  // The consent form on screen, and the user's answer to it (false when no form is showing).
  bool IsFormShowing() const;
  bool UserAnswerForm(ConsentStatus result = ConsentStatus::Obtained);

  // Reads status without recording a call (for front ends and tests).
  ConsentStatus PeekConsentStatus() const;

 private:
  void LoadState();
  void SaveStateLocked();
  void AnswerLocked(ConsentStatus result, ConsentCompletion onComplete);
  void Trace(const std::string& text) const;
  void Warn(const std::string& text) const;

  mutable std::mutex mutex_;
  engine::Log* log_;
  ConsentScript script_;
  std::filesystem::path stateFile_;
  SdkRandom random_;
  SdkCallLog calls_;
  ConsentStatus status_ = ConsentStatus::Unknown;
  PrivacyOptionsRequirementStatus privacy_ = PrivacyOptionsRequirementStatus::Unknown;
  bool formShowing_ = false;
  std::uint64_t formToken_ = 0;
  ConsentCompletion formCompletion_;
  SdkDispatcher dispatcher_;  // last: stopped first, before the state its tasks use
};

}  // namespace platform::sdk
