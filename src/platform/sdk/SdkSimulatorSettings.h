#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/sdk/AdNetworkScript.h"
#include "platform/sdk/AttributionScript.h"
#include "platform/sdk/ConsentScript.h"
#include "platform/sdk/MediationScript.h"
#include "platform/sdk/SdkDispatcher.h"

namespace engine {
class Log;
}

namespace platform::sdk {

// The settings of all four SDK simulators, read from one JSON text (given on the command line or
// in a file) so a scenario runner or a test can make any path happen:
//
//   {
//     "delivery": "threaded" | "manual",
//     "seed": 7,
//     "consent":     {"region": "Eea", "update": "ok", "forms": [{"loadError": {"code": 1}}]},
//     "mediation":   {"initLatencyMs": 50,
//                     "interstitial": {"loads": ["noFill", {"error": "NetworkTimeout"}],
//                                      "load": "fill", "show": "watch", "durationMs": 5000},
//                     "rewarded": {"show": {"user": "closeEarly", "closeAfterMs": 800}}},
//     "adNetwork":   {"interstitial": {"load": {"fillRate": 0.5}},
//                     "rewarded": {"shows": [{"displayError": {"code": 0, "message": "x"}}]}},
//     "attribution": {"sends": ["networkError"], "send": "ok"}
//   }
//
// In each section a singular key ("load", "show", "update", "form", "send") gives the outcome of
// every call, and the plural key lists the outcomes of the first calls, one per call, before the
// singular one takes over. Latencies are milliseconds or [min, max], drawn with the seed.
struct SdkSimulatorSettings {
  SdkDelivery delivery = SdkDelivery::Threaded;
  std::uint64_t seed = 0;
  ConsentScript consent;
  MediationScript mediation;
  AdNetworkScript adNetwork;
  AttributionScript attribution;

  // Seeds for the four simulators, each its own stream of the run's seed.
  std::uint64_t ConsentSeed() const;
  std::uint64_t MediationSeed() const;
  std::uint64_t AdNetworkSeed() const;
  std::uint64_t AttributionSeed() const;

  // A bad text or a bad section is logged as an error naming the fault; the sections that are
  // in order are kept and the bad ones take their defaults. nullopt only when the text is not
  // JSON or not an object.
  static std::optional<SdkSimulatorSettings> Parse(std::string_view text, engine::Log& log);
  static std::optional<SdkSimulatorSettings> Load(const std::filesystem::path& file,
                                                  engine::Log& log);
};

}  // namespace platform::sdk
