// Feeds arbitrary bytes to the language-table parser, as a hostile server or a damaged stored
// copy would. Besides the sanitizers' checks, the parse must keep the promises of
// CheckLanguageTable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "game/hardening/LanguageTableChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (std::string failure = hardening::CheckLanguageTable(text); !failure.empty()) {
    std::fprintf(stderr, "language table: %s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
