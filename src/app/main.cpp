#include <cstdio>

#include "engine/core/Version.h"

int main() {
  std::printf("%s %s\n", engine::kProductName, engine::kVersion);
  return 0;
}
