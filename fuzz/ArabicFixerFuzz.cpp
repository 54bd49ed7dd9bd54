// Feeds arbitrary bytes to the Arabic shaping routine with every option set, as a language table
// or a player-typed text could. Besides the sanitizers' checks, the output must keep the promises
// of CheckArabicFixAllOptions.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "game/hardening/ArabicFixerChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::string failure = hardening::CheckArabicFixAllOptions(text); !failure.empty()) {
    std::fprintf(stderr, "arabic fixer: %s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
