// Feeds arbitrary text to the scenario-script parser. Besides the sanitizers' checks, the parse
// must keep the promises of CheckScenarioScript: a refusal names its line, and an accepted script
// reads back the same once written out again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/hardening/ScenarioChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (std::string failure = hardening::CheckScenarioScript(text); !failure.empty()) {
    std::fprintf(stderr, "scenario script: %s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
