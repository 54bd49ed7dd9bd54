#pragma once

#include <cstdint>

#include "engine/math/Vector3.h"

namespace engine {

// The engine's one random generator (PCG32). Seeded once, so a run replays exactly.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0x5eed) { Seed(seed); }

  void Seed(std::uint64_t seed);
  std::uint32_t NextU32();
  // [0, 1]
  float value();
  // [min, max) for integers (min when max <= min), [min, max] for floats.
  int Range(int minInclusive, int maxExclusive);
  float Range(float minInclusive, float maxInclusive);
  Vector3 insideUnitSphere();
  Vector3 onUnitSphere();

 private:
  std::uint64_t state_ = 0;
  std::uint64_t inc_ = 0;
};

}  // namespace engine
