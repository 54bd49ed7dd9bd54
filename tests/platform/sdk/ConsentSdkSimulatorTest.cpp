/*
 * Tests the consent simulator: how an update settles the consent and privacy statuses, when a form
 * is shown, what its outcome changes and what is kept on disk. Most tests build a simulator with
 * Make, run UpdateOnce and then FormOnce, because the update decides whether a form is required at
 * all. Completions arrive during Advance and never inside the call. Two simulators made in one
 * test share a state file, which is how a restart is played through.
 */
#include "platform/sdk/ConsentSdkSimulator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "SdkTestScripts.h"
#include "engine/core/Log.h"

namespace platform::sdk {
namespace {

namespace fs = std::filesystem;

// Consent simulator in manual delivery, with a state file in a fresh folder.
class ConsentSim : public ::testing::Test {
 protected:
  // The folder is created here because one test writes a broken state file before any simulator
  // exists.
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("tw_consent_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    log.SetEcho(nullptr);
    log.StartCapture();
  }
  void TearDown() override { fs::remove_all(dir); }

  // A new simulator reads the state file left by an earlier one, so calling this twice in a test
  // acts as a restart. The log is passed as a pointer and belongs to the fixture.
  std::unique_ptr<ConsentSdkSimulator> Make(const char* script) {
    ConsentSdkSimulatorOptions options;
    options.delivery = SdkDelivery::Manual;
    options.script = sdk_test::Consent(script);
    options.stateFile = dir / "consent.json";
    options.log = &log;
    return std::make_unique<ConsentSdkSimulator>(std::move(options));
  }

  // Runs an update and returns its error message, or "" for none.
  std::optional<std::string> UpdateOnce(ConsentSdkSimulator& sim,
                                        DebugGeography geography = DebugGeography::Disabled) {
    // The outer optional tells whether the completion ran, the inner one whether it brought an
    // error. Assigning an empty error still fills the outer one, so success and "never called"
    // stay apart.
    std::optional<std::optional<FormError>> result;
    ConsentRequestParameters parameters;
    parameters.consentDebugSettings.debugGeography = geography;
    sim.Update(parameters, [&](std::optional<FormError> error) { result = error; });
    EXPECT_FALSE(result) << "completed inside the call";
    // Ten simulated seconds leave room for the scripted latency; the test does not really wait.
    sim.Advance(10'000);
    EXPECT_TRUE(result) << "never completed";
    // Gives nullopt both for success and for a completion that never came, but the latter has
    // already failed the check above.
    if (!result || !*result) return std::nullopt;
    return (*result)->message;
  }

  // Works like UpdateOnce, for the form. A form that waits for the user would never complete here,
  // so the manual case below makes the call itself.
  std::optional<std::string> FormOnce(ConsentSdkSimulator& sim) {
    std::optional<std::optional<FormError>> result;
    sim.LoadAndShowConsentFormIfRequired([&](std::optional<FormError> e) { result = e; });
    sim.Advance(10'000);
    EXPECT_TRUE(result) << "never completed";
    if (!result || !*result) return std::nullopt;
    return (*result)->message;
  }

  fs::path dir;
  engine::Log log;
};

// The script and both statuses expected after one successful update.
struct UpdateCase {
  const char* name;
  const char* script;
  ConsentStatus status;
  PrivacyOptionsRequirementStatus privacy;
};

class ConsentUpdatePaths : public ConsentSim, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(ConsentUpdatePaths, UpdateSettlesTheStatuses) {
  auto sim = Make(GetParam().script);
  EXPECT_EQ(UpdateOnce(*sim), std::nullopt);
  EXPECT_EQ(sim->GetConsentStatus(), GetParam().status);
  EXPECT_EQ(sim->GetPrivacyOptionsRequirementStatus(), GetParam().privacy);
}

// The privacy options stay Required in the region even when consent was obtained earlier. The
// Forced case names both statuses in the script and so does not depend on a region.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConsentUpdatePaths,
    ::testing::Values(
        UpdateCase{"OutsideTheRegion", R"({"region": "NotEea"})", ConsentStatus::NotRequired,
                   PrivacyOptionsRequirementStatus::NotRequired},
        UpdateCase{"InsideTheRegion", R"({"region": "Eea"})", ConsentStatus::Required,
                   PrivacyOptionsRequirementStatus::Required},
        UpdateCase{"ObtainedEarlier", R"({"region": "Eea", "initialStatus": "Obtained"})",
                   ConsentStatus::Obtained, PrivacyOptionsRequirementStatus::Required},
        UpdateCase{"Forced", R"({"update": {"status": "Unknown", "privacyOptions": "Unknown"}})",
                   ConsentStatus::Unknown, PrivacyOptionsRequirementStatus::Unknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentSim, UpdateErrorReachesTheCompletionAndLeavesTheStatus) {
  // The "updates" list is used one entry per update. Its single entry fails the first call, which
  // must leave the earlier Obtained status as it was.
  auto sim = Make(R"({"region": "Eea", "initialStatus": "Obtained",
                      "updates": [{"error": {"code": 2, "message": "No internet"}}]})");
  EXPECT_EQ(UpdateOnce(*sim), "No internet");
  EXPECT_EQ(sim->GetConsentStatus(), ConsentStatus::Obtained);
  EXPECT_EQ(UpdateOnce(*sim), std::nullopt);  // the list is used up: later updates succeed
}

TEST_F(ConsentSim, DebugGeographyOverridesTheRegion) {
  // The region alone would settle on NotRequired, so a Required status can only come from the
  // debug geography.
  auto sim = Make(R"({"region": "NotEea"})");
  UpdateOnce(*sim, DebugGeography::Eea);
  EXPECT_EQ(sim->GetConsentStatus(), ConsentStatus::Required);
}

TEST_F(ConsentSim, NoFormIsShownWhenNoneIsRequired) {
  // The load error is there as a trap: if the simulator tried to load a form, FormOnce would
  // return an error instead of nullopt.
  auto sim = Make(R"({"region": "NotEea", "form": {"loadError": {"code": 1}}})");
  UpdateOnce(*sim);
  EXPECT_EQ(FormOnce(*sim), std::nullopt);
  EXPECT_EQ(sim->GetConsentStatus(), ConsentStatus::NotRequired);
}

// form is a JSON fragment pasted into the script, and after is the status expected once the form
// is done.
struct FormCase {
  const char* name;
  const char* form;
  std::optional<std::string> error;
  ConsentStatus after;
};

class ConsentFormPaths : public ConsentSim, public ::testing::WithParamInterface<FormCase> {};

TEST_P(ConsentFormPaths, FormOutcomeFollowsTheScript) {
  const std::string script = std::string(R"({"region": "Eea", "form": )") + GetParam().form + "}";
  auto sim = Make(script.c_str());
  UpdateOnce(*sim);
  // Without a Required status the form would be skipped, and the checks below would say nothing
  // about the scripted outcome.
  ASSERT_EQ(sim->GetConsentStatus(), ConsentStatus::Required);
  EXPECT_EQ(FormOnce(*sim), GetParam().error);
  EXPECT_EQ(sim->GetConsentStatus(), GetParam().after);
  EXPECT_FALSE(sim->IsFormShowing());
}

// Closing the form undecided is not an error, yet the status stays Required. ShowError has a code
// but no message, so the simulator's own text is expected, while LoadError passes its message
// through.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConsentFormPaths,
    ::testing::Values(FormCase{"Answered", R"("answer")", std::nullopt, ConsentStatus::Obtained},
                      FormCase{"ClosedUndecided", R"({"result": "Required"})", std::nullopt,
                               ConsentStatus::Required},
                      FormCase{"LoadError",
                               R"({"loadError": {"code": 5, "message": "Form unavailable"}})",
                               "Form unavailable", ConsentStatus::Required},
                      FormCase{"ShowError", R"({"showError": {"code": 6}})",
                               "The consent form failed to show.", ConsentStatus::Required}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsentSim, ManualFormWaitsForTheUsersAnswer) {
  auto sim = Make(R"({"region": "Eea", "form": "manual"})");
  UpdateOnce(*sim);
  std::optional<std::optional<FormError>> result;
  sim->LoadAndShowConsentFormIfRequired([&](std::optional<FormError> e) { result = e; });
  // Even a full minute must not complete the form, because only the user's answer can end it.
  sim->Advance(60'000);
  EXPECT_TRUE(sim->IsFormShowing());
  EXPECT_FALSE(result);
  // Returns true because a form is showing. The last line of this test calls it again with no form
  // open and gets false.
  EXPECT_TRUE(sim->UserAnswerForm(ConsentStatus::Obtained));
  EXPECT_FALSE(result);  // delivered through the dispatcher, not inside the user's action
  sim->Advance(0);
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
  EXPECT_EQ(sim->GetConsentStatus(), ConsentStatus::Obtained);
  EXPECT_FALSE(sim->UserAnswerForm());
}

TEST_F(ConsentSim, ConsentStateSurvivesARestart) {
  {
    auto sim = Make(R"({"region": "Eea"})");
    UpdateOnce(*sim);
    FormOnce(*sim);
    ASSERT_EQ(sim->GetConsentStatus(), ConsentStatus::Obtained);
  }
  auto next = Make(R"({"region": "Eea"})");
  // The stored status must be there straight after construction, before any update has run.
  EXPECT_EQ(next->GetConsentStatus(), ConsentStatus::Obtained);
  EXPECT_EQ(UpdateOnce(*next), std::nullopt);
  EXPECT_EQ(next->GetConsentStatus(), ConsentStatus::Obtained);  // no new form needed
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left beside the state
}

TEST_F(ConsentSim, UnreadableStateFileIsLoggedAndLeftUntilANewStateIsDecided) {
  {
    std::ofstream out(dir / "consent.json");
    out << "{not json";
  }
  auto sim = Make(R"({"region": "Eea"})");
  // A file that cannot be parsed counts as no stored state: the simulator starts at Unknown
  // instead of failing.
  EXPECT_EQ(sim->GetConsentStatus(), ConsentStatus::Unknown);
  EXPECT_TRUE(log.ContainsSubstring("consent state file"));
  std::ifstream in(dir / "consent.json");
  std::stringstream text;
  text << in.rdbuf();
  // Reading must not repair or replace the file, so its text is compared exactly.
  EXPECT_EQ(text.str(), "{not json");
}

TEST_F(ConsentSim, RecordsTheRequestParameters) {
  auto sim = Make("{}");
  ConsentRequestParameters parameters;
  parameters.consentDebugSettings.testDeviceHashedIds = {"a", "b"};
  // Empty callbacks are accepted here and in the form call below.
  sim->Update(parameters, {});
  sim->Advance(0);
  sim->LoadAndShowConsentFormIfRequired({});
  // The device ids are recorded only as a count, here 2. The form call is listed although no
  // Advance follows it, since recording happens at the call.
  EXPECT_THAT(sim->calls().Calls(),
              ::testing::ElementsAre("Update(notUnderAge, Disabled, 2 test devices)",
                                     "LoadAndShowConsentFormIfRequired()"));
}

}  // namespace
}  // namespace platform::sdk
