/*
 * Simulates the consent SDK: it holds a consent status and a privacy-options status, optionally
 * kept in a JSON file, and changes them as the script says. Each call records itself, takes its
 * scripted outcome and draws its latency under mutex_, then posts the completion to the
 * dispatcher. Completions run without the lock, so they may call back into the simulator. A form
 * on screen ends through AnswerLocked, reached either from a timed task or from UserAnswerForm.
 */
#include "platform/sdk/ConsentSdkSimulator.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/AtomicFile.h"

namespace platform::sdk {

namespace {

const char* ToString(DebugGeography geography) {
  switch (geography) {
    case DebugGeography::Disabled:
      return "Disabled";
    case DebugGeography::Eea:
      return "Eea";
    case DebugGeography::NotEea:
      return "NotEea";
  }
  return "Disabled";
}

}  // namespace

ConsentSdkSimulator::ConsentSdkSimulator(ConsentSdkSimulatorOptions options)
    : log_(options.log),
      script_(std::move(options.script)),
      stateFile_(std::move(options.stateFile)),
      random_(options.seed),
      dispatcher_(options.delivery) {
  // The file is read first so that a scripted initialStatus wins over it. The privacy status from
  // the file stays, and the override is not written back until a later update or answer saves the
  // state.
  LoadState();
  if (script_.initialStatus) status_ = *script_.initialStatus;
}

ConsentSdkSimulator::~ConsentSdkSimulator() {
  // Posted tasks capture this and use the mutex and the state, so the dispatcher is stopped before
  // the members are destroyed.
  dispatcher_.Shutdown();
}

void ConsentSdkSimulator::Trace(const std::string& text) const {
  if (log_) log_->Info("Consent SDK simulator: " + text);
}

void ConsentSdkSimulator::Warn(const std::string& text) const {
  if (log_) log_->Warning("Consent SDK simulator: " + text);
}

void ConsentSdkSimulator::LoadState() {
  // No file is the normal first run: both statuses stay Unknown and nothing is warned about.
  if (stateFile_.empty() || !engine::AtomicFile::Exists(stateFile_.string())) return;
  std::string error;
  const auto text = engine::AtomicFile::Read(stateFile_.string(), 64 * 1024, &error);
  // With exceptions off, malformed text gives a discarded value that is not an object. Bad JSON, a
  // failed read and missing keys therefore all reach the one warning below.
  const auto state = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  std::optional<ConsentStatus> status;
  std::optional<PrivacyOptionsRequirementStatus> privacy;
  if (state.is_object() && state.contains("consentStatus") && state.at("consentStatus").is_string())
    status = ParseConsentStatus(state.at("consentStatus").get<std::string>());
  if (state.is_object() && state.contains("privacyOptionsRequirementStatus") &&
      state.at("privacyOptionsRequirementStatus").is_string())
    privacy = ParsePrivacyOptionsRequirementStatus(
        state.at("privacyOptionsRequirementStatus").get<std::string>());
  // Both fields are needed: a file with a good consentStatus but no privacy status is rejected
  // whole, so a loaded value is never paired with a default one.
  if (!status || !privacy) {
    // Left on disk as it is: the next decided state replaces it.
    Warn("the consent state file " + stateFile_.string() + " is unreadable" +
         (error.empty() ? "" : " (" + error + ")") + "; starting with consent status Unknown");
    return;
  }
  status_ = *status;
  privacy_ = *privacy;
}

// The caller must hold mutex_, since both statuses are read here.
void ConsentSdkSimulator::SaveStateLocked() {
  if (stateFile_.empty()) return;
  const nlohmann::json state{{"consentStatus", ToString(status_)},
                             {"privacyOptionsRequirementStatus", ToString(privacy_)}};
  std::string error;
  if (!engine::AtomicFile::Write(stateFile_.string(), state.dump() + "\n", &error))
    Warn("could not save the consent state: " + error + "; it is kept in memory");
}

void ConsentSdkSimulator::Update(const ConsentRequestParameters& parameters,
                                 ConsentCompletion onComplete) {
  std::lock_guard lock(mutex_);
  const auto& debug = parameters.consentDebugSettings;
  calls_.RecordCall("Update",
                    {parameters.tagForUnderAgeOfConsent ? "underAge" : "notUnderAge",
                     ToString(debug.debugGeography),
                     std::to_string(debug.testDeviceHashedIds.size()) + " test devices"},
                    dispatcher_.NowMs());
  // Taken at the call rather than at completion, so several updates get their scripted outcomes in
  // call order, whatever latencies they draw.
  const ConsentUpdateOutcome outcome = script_.updates.Next();
  ConsentRegion region = script_.region;
  // The debug geography overrides the scripted region; Disabled matches neither test and leaves
  // it.
  if (debug.debugGeography == DebugGeography::Eea) region = ConsentRegion::Eea;
  if (debug.debugGeography == DebugGeography::NotEea) region = ConsentRegion::NotEea;
  dispatcher_.Post(
      script_.latency.Draw(random_), [this, outcome, region, onComplete = std::move(onComplete)] {
        std::optional<FormError> error = outcome.error;
        {
          // The lock covers only the state change. std::mutex is not recursive, so calling
          // onComplete while holding it would deadlock as soon as the handler asked for the
          // consent status.
          std::lock_guard lock(mutex_);
          // A failed update leaves both statuses and the file as they were.
          if (!error) {
            const bool eea = region == ConsentRegion::Eea;
            // A forced status wins. Otherwise NotEea gives NotRequired, even over an earlier
            // Obtained, while Eea keeps Obtained and turns anything else into Required. So Unknown
            // in Eea becomes Required, and a later Update after the answer leaves it Obtained.
            status_ = outcome.status.value_or(!eea ? ConsentStatus::NotRequired
                                                   : (status_ == ConsentStatus::Obtained
                                                          ? ConsentStatus::Obtained
                                                          : ConsentStatus::Required));
            privacy_ =
                outcome.privacyOptions.value_or(eea ? PrivacyOptionsRequirementStatus::Required
                                                    : PrivacyOptionsRequirementStatus::NotRequired);
            SaveStateLocked();
          }
        }
        calls_.RecordEvent("UpdateCompleted",
                           {error ? "error " + std::to_string(error->errorCode) : "ok"},
                           dispatcher_.NowMs());
        if (onComplete) onComplete(error);
      });
}

ConsentStatus ConsentSdkSimulator::GetConsentStatus() {
  std::lock_guard lock(mutex_);
  calls_.RecordCall("GetConsentStatus", {}, dispatcher_.NowMs());
  return status_;
}

PrivacyOptionsRequirementStatus ConsentSdkSimulator::GetPrivacyOptionsRequirementStatus() {
  std::lock_guard lock(mutex_);
  calls_.RecordCall("GetPrivacyOptionsRequirementStatus", {}, dispatcher_.NowMs());
  return privacy_;
}

ConsentStatus ConsentSdkSimulator::PeekConsentStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void ConsentSdkSimulator::LoadAndShowConsentFormIfRequired(ConsentCompletion onComplete) {
  std::lock_guard lock(mutex_);
  calls_.RecordCall("LoadAndShowConsentFormIfRequired", {}, dispatcher_.NowMs());
  const double delay = script_.latency.Draw(random_);
  // Used by the paths that show no form: they too finish through the dispatcher, after the drawn
  // latency.
  auto complete = [this, delay](ConsentCompletion done, std::optional<FormError> error) {
    dispatcher_.Post(delay, [this, done = std::move(done), error] {
      calls_.RecordEvent("FormCompleted",
                         {error ? "error " + std::to_string(error->errorCode) : "ok"},
                         dispatcher_.NowMs());
      if (done) done(error);
    });
  };
  if (status_ != ConsentStatus::Required) return complete(std::move(onComplete), std::nullopt);
  if (formShowing_)
    return complete(std::move(onComplete), FormError{0, "A consent form is already showing."});
  // Taken only after the two exits above, so a call that needs no form, or finds one open, does
  // not use up a scripted outcome.
  const ConsentFormOutcome outcome = script_.forms.Next();
  if (outcome.loadError) return complete(std::move(onComplete), outcome.loadError);
  if (outcome.showError) return complete(std::move(onComplete), outcome.showError);
  formShowing_ = true;
  // Names this showing for the timed answer. If form 1 is due at 5000 ms but UserAnswerForm ends
  // it at 1000 ms and form 2 opens, the old task finds token 2 instead of 1 and does nothing.
  const std::uint64_t token = ++formToken_;
  formCompletion_ = std::move(onComplete);
  Trace("consent form showing");
  if (!outcome.manual) {
    // The wait for the answer comes on top of the latency: 200 ms and an answerAfterMs of 500 give
    // an answer 700 ms after the call.
    dispatcher_.Post(delay + outcome.answerAfterMs, [this, token, result = outcome.result] {
      std::lock_guard lock(mutex_);
      if (formShowing_ && formToken_ == token) AnswerLocked(result, std::move(formCompletion_));
    });
  }
}

// The caller must hold mutex_. onComplete is taken by value, so clearing formCompletion_ does not
// touch it, and it is posted rather than called because the lock is still held here.
void ConsentSdkSimulator::AnswerLocked(ConsentStatus result, ConsentCompletion onComplete) {
  formShowing_ = false;
  formCompletion_ = {};
  status_ = result;
  SaveStateLocked();
  Trace(std::string("consent form answered: ") + ToString(result));
  dispatcher_.Post(0, [this, onComplete = std::move(onComplete)] {
    calls_.RecordEvent("FormCompleted", {"ok"}, dispatcher_.NowMs());
    if (onComplete) onComplete(std::nullopt);
  });
}

bool ConsentSdkSimulator::IsFormShowing() const {
  std::lock_guard lock(mutex_);
  return formShowing_;
}

bool ConsentSdkSimulator::UserAnswerForm(ConsentStatus result) {
  std::lock_guard lock(mutex_);
  if (!formShowing_) return false;
  AnswerLocked(result, std::move(formCompletion_));
  return true;
}

}  // namespace platform::sdk
