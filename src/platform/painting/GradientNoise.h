#pragma once

#include <cstdint>

#include "engine/math/Vector3.h"

namespace platform::painting {

// Seeded 3D gradient noise (Perlin's scheme with a hashed lattice instead of a permutation
// table), so two generators with the same seed give the same field on every run and platform
// build, and different seeds give unrelated fields. Sampled in 3D on the surface so patterns run
// on across the seams of a mask's charts.
class GradientNoise {
 public:
  explicit GradientNoise(std::uint32_t seed);

  // Smooth noise, roughly in [-1, 1], zero on the integer lattice.
  float Sample(const engine::Vector3& p) const;
  // Sum of `octaves` samples at doubling frequency and halving weight, scaled back to about
  // [-1, 1].
  float Fractal(const engine::Vector3& p, int octaves) const;

 private:
  std::uint32_t seed_;
};

}  // namespace platform::painting
