#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"

namespace platform::sdk {
class ConsentSdk;
}

namespace game {

// Asks the consent SDK for the user's advertising consent, shows the consent form when the SDK
// says one is required, and tells the ads front door whether ads may be requested. Holds no
// state of its own: the consent SDK keeps it across runs.
class GoogleMobileAdsConsentController : public engine::Behaviour {
 public:
  // Gets the consent SDK's error message, or nothing when the flow ended without error.
  using CompletionHandler = std::function<void(std::optional<std::string>)>;

  // True exactly when the consent status is Obtained or NotRequired.
  bool CanRequestAds() const;

  // Runs the consent flow; `onComplete` (may be empty) is called once at its end, on the main
  // thread.
  void GatherConsent(CompletionHandler onComplete);

  // Scene data: the optional privacy-options button.
  void SetPrivacyButton(engine::Ref<engine::Button> button) { _privacyButton = button; }

 private:
  platform::sdk::ConsentSdk& Sdk() const;
  void UpdatePrivacyButton();

  engine::Ref<engine::Button> _privacyButton;
};

}  // namespace game
