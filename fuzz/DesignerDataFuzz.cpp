// Feeds arbitrary text to the tanks-file parser, as a broken or hostile assets/tanks.json would.
// Besides the sanitizers' checks, the parser must keep the promises of CheckDesignerData: no
// exception, a message naming the file for every refusal, only sound workshops accepted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "game/hardening/DesignerDataChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (std::string failure = hardening::CheckDesignerData(text); !failure.empty()) {
    std::fprintf(stderr, "designer data: %s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
