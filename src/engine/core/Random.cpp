/*
 * Generates pseudo-random numbers: NextU32 steps a 64-bit state and scrambles it into 32 bits, and
 * the other draws are built on it. Each draw moves the shared state, so the order of calls decides
 * the results.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {

void Random::Seed(std::uint64_t seed) {
  state_ = 0;
  inc_ = (seed << 1u) | 1u;
  NextU32();
  state_ += seed ^ 0x853c49e6748fea9bULL;
  NextU32();
}

std::uint32_t Random::NextU32() {
  std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + inc_;
  auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<std::uint32_t>(old >> 59u);
  // A rot of 0 makes the left shift 0 as well, since the mask keeps it below the undefined 32.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::value() {
  return static_cast<float>(NextU32() / 4294967295.0);
}

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps the distribution uniform for any span.
  std::uint64_t limit = (0x100000000ULL / span) * span;
  std::uint64_t r;
  do {
    // With a span of 6 the limit is 4294967292, so the top four values are drawn again.
    r = NextU32();
  } while (r >= limit);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * value();
}

Vector3 Random::insideUnitSphere() {
  for (;;) {
    Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (v.sqrMagnitude() <= 1.0f) return v;
  }
}

Vector3 Random::onUnitSphere() {
  for (;;) {
    Vector3 v = insideUnitSphere();
    // A vector near zero has no usable direction, so another is drawn.
    if (v.sqrMagnitude() > 1e-6f) return v.normalized();
  }
}

}  // namespace engine
