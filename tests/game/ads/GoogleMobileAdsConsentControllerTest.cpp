/*
 * Drives the consent component without the front door, against a scripted consent SDK. A flow asks
 * the SDK for an update, requests a form if the status calls for one, and ends by calling
 * onComplete once, with an error text or with nothing. Whether ads may be requested is a separate
 * question, put to the component after the flow. The tests also cover a form left open, the
 * privacy button and a component destroyed halfway.
 */
#include "game/ads/GoogleMobileAdsConsentController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AdsFixture.h"
#include "engine/ui/Button.h"

using game::GoogleMobileAdsConsentController;

namespace adstest {
namespace {

using ::testing::ElementsAre;

// The consent component alone, driven directly.
class ConsentTest : public AdsTest {
 protected:
  // Takes the consent part of the script as JSON text and installs the simulators before the
  // component exists.
  GoogleMobileAdsConsentController* Make(const std::string& consentScript) {
    UseSdks(R"({"consent": )" + consentScript + "}");
    return engine_.CreateGameObject("Consent")->AddComponent<GoogleMobileAdsConsentController>();
  }

  // Runs the flow to its end; returns what onComplete got.
  std::optional<std::string> Gather(GoogleMobileAdsConsentController& consent) {
    // The counter tells "completed without error" from "never called", since the result is empty
    // in both cases.
    int calls = 0;
    std::optional<std::string> result;
    consent.GatherConsent([&](std::optional<std::string> message) {
      ++calls;
      result = std::move(message);
    });
    EXPECT_EQ(calls, 0);  // never inside the call
    // The script has to finish within this second: the callback writes to locals of this function,
    // and a manual form would leave it pending.
    Seconds(1);
    EXPECT_EQ(calls, 1);
    return result;
  }
};

struct StatusCase {
  const char* name;
  const char* script;
  // Empty means the flow ended without an error, not that consent was given: RequiredLeftUndecided
  // completes empty and still may not request ads.
  std::optional<std::string> completion;
  int forms;  // form requests made of the SDK
  bool canRequestAds;
};

class ConsentStatuses : public ConsentTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ConsentStatuses, FlowEndsOnceWithTheSdksAnswer) {
  auto* consent = Make(GetParam().script);
  EXPECT_EQ(Gather(*consent), GetParam().completion);
  EXPECT_EQ(LogCount("Consent Update Response Received"), 1);
  // The local variable hides the fixture's accessor of the same name, so this-> is needed to reach
  // the simulator.
  EXPECT_EQ(this->consent().calls().CountCalls("LoadAndShowConsentFormIfRequired"),
            GetParam().forms);
  EXPECT_EQ(consent->CanRequestAds(), GetParam().canRequestAds);
  EXPECT_EQ(this->consent().calls().Calls().front(),
            "Update(notUnderAge, Disabled, 0 test devices)");
}

// A failed update ends the flow before any form request, so its count is 0, while a form that
// fails to show was still requested and counts 1. Unknown is handled like Required: one form
// request, and no ads unless the status changes.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConsentStatuses,
    ::testing::Values(
        StatusCase{"ObtainedEarlier", R"({"region": "Eea", "initialStatus": "Obtained"})",
                   std::nullopt, 0, true},
        StatusCase{"NotRequired", R"({"region": "NotEea"})", std::nullopt, 0, true},
        StatusCase{"RequiredThenGiven", R"({"region": "Eea"})", std::nullopt, 1, true},
        StatusCase{"RequiredLeftUndecided", R"({"region": "Eea", "form": {"result": "Required"}})",
                   std::nullopt, 1, false},
        StatusCase{"UnknownForcedByTheSdk", R"({"update": {"status": "Unknown"}})", std::nullopt, 1,
                   false},
        StatusCase{"UpdateError",
                   R"({"region": "Eea", "update": {"error": {"code": 2, "message": "offline"}}})",
                   "offline", 0, false},
        StatusCase{
            "FormShowError",
            R"({"region": "Eea", "form": {"showError": {"code": 3, "message": "cannot show"}}})",
            "cannot show", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentTest, ManualFormKeepsTheFlowOpenUntilTheUserAnswers) {
  auto* consent = Make(R"({"region": "Eea", "form": "manual"})");
  int calls = 0;
  consent->GatherConsent([&](std::optional<std::string>) { ++calls; });
  Seconds(2);
  EXPECT_TRUE(this->consent().IsFormShowing());
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(consent->CanRequestAds());
  // Stands in for the user. The answer arrives through the frames that follow, not inside this
  // call.
  this->consent().UserAnswerForm(platform::sdk::ConsentStatus::Obtained);
  Frames(2);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(consent->CanRequestAds());
}

struct PrivacyCase {
  const char* name;
  const char* script;
  bool interactable;
};

class PrivacyButton : public ConsentTest, public ::testing::WithParamInterface<PrivacyCase> {};

TEST_P(PrivacyButton, FollowsThePrivacyOptionsRequirementAfterTheUpdate) {
  auto* consent = Make(GetParam().script);
  auto* button = engine_.CreateGameObject("Privacy")->AddComponent<engine::Button>();
  // Starts from the opposite of the expected value, so the test passes only if the flow really
  // sets the button.
  button->interactable = !GetParam().interactable;
  consent->SetPrivacyButton(button);
  // An empty callback is accepted; the button is updated all the same.
  consent->GatherConsent({});
  EXPECT_EQ(button->interactable, !GetParam().interactable);  // scene state until the update
  Seconds(1);
  EXPECT_EQ(button->interactable, GetParam().interactable);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, PrivacyButton,
    ::testing::Values(PrivacyCase{"Required", R"({"region": "Eea"})", true},
                      PrivacyCase{"NotRequired", R"({"region": "NotEea"})", false},
                      PrivacyCase{"Unknown", R"({"update": {"privacyOptions": "Unknown"}})",
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentTest, ADestroyedComponentCompletesNothing) {
  // The latency keeps the update pending while the object is destroyed; the second stepped
  // afterwards is ten times as long, so a late answer would show.
  auto* consent = Make(R"({"latencyMs": 100})");
  int calls = 0;
  consent->GatherConsent([&](std::optional<std::string>) { ++calls; });
  engine_.Destroy(&consent->gameObject());
  Seconds(1);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(Logged("Consent Update Response Received"));
}

}  // namespace
}  // namespace adstest
