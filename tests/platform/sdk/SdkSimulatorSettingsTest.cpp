/*
 * Checks how one JSON text becomes the settings for all the SDK simulators, and what is kept when
 * part of it is wrong. Text that is not a JSON object gives no settings at all, while a fault in
 * one section is logged and resets that section alone. The fixture's log captures its lines
 * instead of echoing them, so tests can count and read the errors.
 */
#include "platform/sdk/SdkSimulatorSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"

namespace platform::sdk {
namespace {

class SettingsParse : public ::testing::Test {
 protected:
  void SetUp() override {
    log.SetEcho(nullptr);
    log.StartCapture();
  }
  engine::Log log;
};

// Each script has a list used call by call and a fallback for later calls: loads and shows fill
// calls, while load and show set fallback. A latency pair such as [10, 20] becomes a range whose
// maxMs is 20.
TEST_F(SettingsParse, ReadsEverySection) {
  auto settings = SdkSimulatorSettings::Parse(R"({
    "delivery": "manual",
    "seed": 42,
    "consent": {"region": "Eea", "updates": [{"error": {"code": 2, "message": "offline"}}]},
    "mediation": {"initLatencyMs": [10, 20],
                  "interstitial": {"loads": ["noFill", {"error": "NetworkTimeout"}],
                                   "load": "fill", "show": "watch", "durationMs": 4000},
                  "rewarded": {"show": {"user": "closeEarly", "closeAfterMs": 800}}},
    "adNetwork": {"interstitial": {"load": {"fillRate": 0.5}},
                  "rewarded": {"shows": [{"displayError": {"code": 0, "message": "x"}}]}},
    "attribution": {"sends": ["networkError"], "send": "ok"}
  })",
                                              log);
  ASSERT_TRUE(settings);
  EXPECT_TRUE(log.Captured().empty());
  EXPECT_EQ(settings->delivery, SdkDelivery::Manual);
  EXPECT_EQ(settings->seed, 42u);
  EXPECT_EQ(settings->consent.region, ConsentRegion::Eea);
  ASSERT_EQ(settings->consent.updates.calls.size(), 1u);
  EXPECT_EQ(settings->consent.updates.calls[0].error->message, "offline");
  EXPECT_DOUBLE_EQ(settings->mediation.initLatency.maxMs, 20);
  ASSERT_EQ(settings->mediation.interstitial.loads.calls.size(), 2u);
  EXPECT_EQ(settings->mediation.interstitial.loads.calls[1].error.name, "NetworkTimeout");
  EXPECT_DOUBLE_EQ(settings->mediation.interstitial.durationMs, 4000);
  EXPECT_EQ(settings->mediation.rewarded.shows.fallback.user, UserBehaviour::CloseEarly);
  EXPECT_DOUBLE_EQ(*settings->adNetwork.interstitial.loads.fallback.fillRate, 0.5);
  EXPECT_TRUE(settings->adNetwork.rewarded.shows.calls[0].displayFails);
  EXPECT_EQ(settings->attribution.sends.calls[0], AttributionSendResult::NetworkError);
  // One seed of 42 still yields different seeds for the two simulators.
  EXPECT_NE(settings->ConsentSeed(), settings->MediationSeed());
}

// The text is a single JSON member, pasted after the seed to complete the object.
struct BadCase {
  const char* text;
  const char* logged;  // part of the error line
};

class SettingsBadInput : public SettingsParse, public ::testing::WithParamInterface<BadCase> {};

// The seed of 9 comes before the fault and must survive it. Exactly one error line is expected, so
// a single mistake must not set off further messages.
TEST_P(SettingsBadInput, BadSectionIsLoggedAndTheRestKept) {
  const std::string text = std::string(R"({"seed": 9, )") + GetParam().text + "}";
  auto settings = SdkSimulatorSettings::Parse(text, log);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->seed, 9u);
  ASSERT_EQ(log.Captured().size(), 1u);
  EXPECT_EQ(log.Captured()[0].level, engine::LogLevel::Error);
  EXPECT_NE(log.Captured()[0].text.find(GetParam().logged), std::string::npos)
      << log.Captured()[0].text;
  // The bad section keeps its defaults.
  EXPECT_TRUE(settings->mediation.interstitial.loads.calls.empty());
  // Both checks run for every case. They matter most where a valid part precedes the fault: a good
  // loads list beside a rewarded value of 3 must be discarded with the rest of its section.
  EXPECT_EQ(settings->consent.region, ConsentRegion::NotEea);
}

// The expected fragments name the faulty key, and for lists the position counted from zero, so
// 'loads'[1] is the second entry. A misspelled section name is an error too and is not skipped in
// silence.
INSTANTIATE_TEST_SUITE_P(
    Faults, SettingsBadInput,
    ::testing::Values(
        BadCase{R"("mediation": {"interstitial": {"loads": ["noFill", "sometimes"]}})",
                "'loads'[1]"},
        BadCase{R"("mediation": {"interstitial": {"loads": ["noFill"]}, "rewarded": 3})",
                "'rewarded'"},
        BadCase{R"("consent": {"region": "Mars"})", "'region'"},
        BadCase{R"("consent": {"form": {"result": "Maybe"}})", "'result'"},
        BadCase{R"("adNetwork": {"banner": {"load": {"error": "Sunspots"}}})", "Sunspots"},
        BadCase{R"("attribution": {"send": "later"})", "'send'"},
        BadCase{R"("delivery": "sometimes")", "'delivery'"},
        BadCase{R"("mediaton": {})", "unknown key"}));

// An array and a truncated object each log one line and return nothing. Load treats a file it
// cannot open the same way and puts the path in the message.
TEST_F(SettingsParse, TextThatIsNotAnObjectIsLogged) {
  EXPECT_FALSE(SdkSimulatorSettings::Parse("[1, 2]", log));
  EXPECT_FALSE(SdkSimulatorSettings::Parse("{\"seed\": ", log));
  EXPECT_EQ(log.Captured().size(), 2u);
  EXPECT_FALSE(SdkSimulatorSettings::Load("/nonexistent/sdk.json", log));
  EXPECT_TRUE(log.ContainsSubstring("/nonexistent/sdk.json"));
}

}  // namespace
}  // namespace platform::sdk
