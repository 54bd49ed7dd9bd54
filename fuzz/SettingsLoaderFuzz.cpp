// Feeds arbitrary bytes to the stored-settings decoder, as a damaged or hostile settings.json
// would. Besides the sanitizers' checks, the decoder must keep the promises of
// CheckSettingsDecode: no exception, a reason for every refusal, only sound values kept, and a
// clean round trip of what it keeps.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/SettingsChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (std::string failure = settingschecks::CheckSettingsDecode(bytes); !failure.empty()) {
    std::fprintf(stderr, "settings: %s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
