/*
 * Runs the consent flow as a chain of SDK callbacks: refresh the consent information, then show a
 * form only if ads are still not permitted. Whichever step ends the flow passes its error text, or
 * nothing, to the caller's handler. The privacy button is refreshed after each SDK answer, because
 * its state follows the requirement status held there.
 */
#include "game/ads/GoogleMobileAdsConsentController.h"

#include "engine/core/Engine.h"
#include "game/ads/OnMainThread.h"
#include "platform/sdk/SdkServices.h"

using platform::sdk::ConsentStatus;
using platform::sdk::FormError;

namespace game {

platform::sdk::ConsentSdk& GoogleMobileAdsConsentController::Sdk() const {
  return engine().Get<platform::sdk::SdkServices>().consent();
}

bool GoogleMobileAdsConsentController::CanRequestAds() const {
  const ConsentStatus status = Sdk().GetConsentStatus();
  return status == ConsentStatus::Obtained || status == ConsentStatus::NotRequired;
}

void GoogleMobileAdsConsentController::UpdatePrivacyButton() {
  if (!_privacyButton) return;
  _privacyButton->interactable = Sdk().GetPrivacyOptionsRequirementStatus() ==
                                 platform::sdk::PrivacyOptionsRequirementStatus::Required;
}

void GoogleMobileAdsConsentController::GatherConsent(CompletionHandler onComplete) {
  platform::sdk::ConsentRequestParameters parameters;
  parameters.tagForUnderAgeOfConsent = false;
  parameters.consentDebugSettings.debugGeography = platform::sdk::DebugGeography::Disabled;
  parameters.consentDebugSettings.testDeviceHashedIds.clear();

  // Shared by each exit of the flow; it is captured by value because the callbacks can outlive
  // this call.
  auto finish = [onComplete](std::optional<std::string> message) {
    if (onComplete) onComplete(std::move(message));
  };
  Sdk().Update(
      parameters, AdsMediation::OnMainThread(*this, [finish](GoogleMobileAdsConsentController& self,
                                                             std::optional<FormError> updateError) {
        self.UpdatePrivacyButton();
        self.engine().log().Info("Consent Update Response Received");
        // Order matters: an update error ends the flow before any form, and a status that already
        // permits ads skips the form.
        if (updateError) return finish(updateError->message);
        if (self.CanRequestAds()) return finish(std::nullopt);
        self.Sdk().LoadAndShowConsentFormIfRequired(AdsMediation::OnMainThread(
            self,
            [finish](GoogleMobileAdsConsentController& owner, std::optional<FormError> formError) {
              owner.UpdatePrivacyButton();
              finish(formError ? std::optional<std::string>(formError->message) : std::nullopt);
            }));
      }));
}

}  // namespace game
