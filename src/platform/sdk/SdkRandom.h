#pragma once

#include <cstdint>
#include <random>

namespace platform::sdk {

// A simulator's own generator. Raw 64-bit Mersenne Twister output is fixed by the standard, and
// the conversion to [0, 1) is done here rather than by a library distribution, so a seed replays
// the same outcomes on every standard library.
class SdkRandom {
 public:
  explicit SdkRandom(std::uint64_t seed) : engine_(seed) {}

  // [0, 1)
  double Unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  // [min, max]; min when max <= min.
  double Range(double min, double max) { return max <= min ? min : min + (max - min) * Unit(); }

 private:
  std::mt19937_64 engine_;
};

// Gives each simulator of one run its own stream from the run's seed.
constexpr std::uint64_t DeriveSeed(std::uint64_t seed, std::uint64_t salt) {
  std::uint64_t z = seed + 0x9e3779b97f4a7c15ull * (salt + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

}  // namespace platform::sdk
