// Feeds arbitrary bytes to the save-file reader and to every shape the game loads. Besides the
// sanitizers' checks, the reader must keep the promises of CheckNrbfStream: a reason for every
// refusal, and a stream it accepts survives being written and read again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "nrbf/NrbfReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (std::string failure = nrbfchecks::CheckNrbfStream(bytes); !failure.empty()) {
    std::fprintf(stderr, "nrbf reader: %s\n", failure.c_str());
    __builtin_trap();
  }
  return 0;
}
