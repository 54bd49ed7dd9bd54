/*
 * Reads the simulators' settings from JSON text or a file and derives a separate seed for each
 * simulator. Load only fetches the text and hands it to Parse, which starts from the defaults and
 * replaces them key by key. A bad part is logged and passed over, so one mistake does not cost the
 * rest of the scenario.
 */
#include "platform/sdk/SdkSimulatorSettings.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "platform/sdk/SdkRandom.h"

namespace platform::sdk {

std::uint64_t SdkSimulatorSettings::ConsentSeed() const {
  // The four salts must stay distinct, or two simulators would draw the same numbers. Changing one
  // gives that simulator different outcomes for every existing seed.
  return DeriveSeed(seed, 1);
}
std::uint64_t SdkSimulatorSettings::MediationSeed() const {
  return DeriveSeed(seed, 2);
}
std::uint64_t SdkSimulatorSettings::AdNetworkSeed() const {
  return DeriveSeed(seed, 3);
}
std::uint64_t SdkSimulatorSettings::AttributionSeed() const {
  return DeriveSeed(seed, 4);
}

std::optional<SdkSimulatorSettings> SdkSimulatorSettings::Parse(std::string_view text,
                                                                engine::Log& log) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // line turns into a logged error.
  const auto root = nlohmann::json::parse(text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    log.Error("SDK simulator settings are not a JSON object; the simulators keep their defaults");
    return std::nullopt;
  }
  SdkSimulatorSettings settings;
  auto fail = [&log](const std::string& what, const std::string& error) {
    log.Error("SDK simulator settings, " + what + ": " + error + "; that part keeps its defaults");
  };
  // The library keeps object keys sorted by default, so faults are logged in key order, not in the
  // order of the text.
  for (const auto& [key, value] : root.items()) {
    std::string error;
    if (key == "delivery") {
      if (value == "threaded") {
        settings.delivery = SdkDelivery::Threaded;
      } else if (value == "manual") {
        settings.delivery = SdkDelivery::Manual;
      } else {
        fail("'delivery'", "must be \"threaded\" or \"manual\"");
      }
    } else if (key == "seed") {
      // A literal such as 7 parses as unsigned; -1 and 7.0 do not, and the seed then stays 0.
      if (value.is_number_unsigned()) {
        settings.seed = value.get<std::uint64_t>();
      } else {
        fail("'seed'", "must be a whole number of at least 0");
      }
    } else if (key == "consent") {
      // Each section is parsed into a fresh script and moved over only on success. A parser that
      // fails halfway may have filled some fields, and these must not mix with the defaults.
      ConsentScript script;
      if (ParseConsentScript(value, script, error))
        settings.consent = std::move(script);
      else
        fail("'consent'", error);
    } else if (key == "mediation") {
      MediationScript script;
      if (ParseMediationScript(value, script, error))
        settings.mediation = std::move(script);
      else
        fail("'mediation'", error);
    } else if (key == "adNetwork") {
      AdNetworkScript script;
      if (ParseAdNetworkScript(value, script, error))
        settings.adNetwork = std::move(script);
      else
        fail("'adNetwork'", error);
    } else if (key == "attribution") {
      AttributionScript script;
      if (ParseAttributionScript(value, script, error))
        settings.attribution = std::move(script);
      else
        fail("'attribution'", error);
    } else {
      // An unknown key is reported but does not reject the settings, so a misspelt section name
      // leaves that section at its defaults.
      fail("'" + key + "'", "unknown key");
    }
  }
  return settings;
}

std::optional<SdkSimulatorSettings> SdkSimulatorSettings::Load(const std::filesystem::path& file,
                                                               engine::Log& log) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log.Error("SDK simulator settings file " + file.string() +
              " cannot be read; the simulators keep their defaults");
    return std::nullopt;
  }
  std::stringstream text;
  // An empty file yields empty text, which Parse refuses as not being JSON.
  text << in.rdbuf();
  return Parse(text.str(), log);
}

}  // namespace platform::sdk
