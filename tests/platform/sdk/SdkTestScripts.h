/*
 * Turns JSON text into the script objects that the simulator tests put in their options. All four
 * helpers go through ScriptFrom, which runs the real parser and so checks the script as well as
 * building it.
 */
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/sdk/AdNetworkScript.h"
#include "platform/sdk/AttributionScript.h"
#include "platform/sdk/ConsentScript.h"
#include "platform/sdk/MediationScript.h"

// Scripts for the simulator tests, written as the JSON a scenario would give.
namespace sdk_test {

// A rejected script records a test failure with the parser's message, yet the script is still
// returned and the test carries on. Malformed JSON throws from nlohmann's parse before that point.
template <class Script, class Parse>
Script ScriptFrom(const char* text, Parse parse) {
  Script script;
  std::string error;
  EXPECT_TRUE(parse(nlohmann::json::parse(text), script, error)) << error;
  return script;
}

inline platform::sdk::MediationScript Mediation(const char* text) {
  return ScriptFrom<platform::sdk::MediationScript>(text, platform::sdk::ParseMediationScript);
}
inline platform::sdk::AdNetworkScript AdNetwork(const char* text) {
  return ScriptFrom<platform::sdk::AdNetworkScript>(text, platform::sdk::ParseAdNetworkScript);
}
inline platform::sdk::ConsentScript Consent(const char* text) {
  return ScriptFrom<platform::sdk::ConsentScript>(text, platform::sdk::ParseConsentScript);
}
inline platform::sdk::AttributionScript Attribution(const char* text) {
  return ScriptFrom<platform::sdk::AttributionScript>(text, platform::sdk::ParseAttributionScript);
}

}  // namespace sdk_test
