#include "platform/painting/GradientNoise.h"

namespace platform::painting {

namespace {

std::uint32_t Mix(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// Per-axis lattice multipliers: a corner's hash is the seed and the three products combined,
// then mixed once.
constexpr std::uint32_t kPrimeX = 0x8da6b343U;
constexpr std::uint32_t kPrimeY = 0xd8163841U;
constexpr std::uint32_t kPrimeZ = 0xcb1ab31fU;

// The twelve cube-edge directions, four of them twice so a hash's top four bits pick one
// without a division (Perlin's improved-noise set).
struct Gradient {
  float x, y, z;
};
constexpr Gradient kGradients[16] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1}};

float Corner(std::uint32_t h, float fx, float fy, float fz) {
  h ^= h >> 15;
  h *= 0x2c1b3c6dU;
  h ^= h >> 12;
  h *= 0x297a2d39U;
  h ^= h >> 15;
  const Gradient& g = kGradients[h >> 28];
  return g.x * fx + g.y * fy + g.z * fz;
}

float Fade(float t) {
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

// floor() for the clamped inputs below, without the library call baseline x86-64 makes of it.
int Floor(float v) {
  const int i = static_cast<int>(v);
  return static_cast<float>(i) > v ? i - 1 : i;
}

float Clamp(float v, float limit) {
  return v < -limit ? -limit : (v > limit ? limit : v);
}

}  // namespace

GradientNoise::GradientNoise(std::uint32_t seed) : seed_(Mix(seed ^ 0x5bd1e995U)) {}

float GradientNoise::Sample(const engine::Vector3& point) const {
  // Keeps the lattice index inside int range for absurd inputs.
  constexpr float kLimit = 1.0e6f;
  // NaN ends up at the lower limit rather than in an undefined conversion.
  const float px = point.x == point.x ? Clamp(point.x, kLimit) : -kLimit;
  const float py = point.y == point.y ? Clamp(point.y, kLimit) : -kLimit;
  const float pz = point.z == point.z ? Clamp(point.z, kLimit) : -kLimit;
  const int ix = Floor(px), iy = Floor(py), iz = Floor(pz);
  const auto x0 = static_cast<std::uint32_t>(ix);
  const auto y0 = static_cast<std::uint32_t>(iy);
  const auto z0 = static_cast<std::uint32_t>(iz);
  float fx = px - static_cast<float>(ix), fy = py - static_cast<float>(iy),
        fz = pz - static_cast<float>(iz);
  float u = Fade(fx), v = Fade(fy), w = Fade(fz);

  const std::uint32_t hx0 = seed_ ^ (x0 * kPrimeX), hx1 = seed_ ^ ((x0 + 1) * kPrimeX);
  const std::uint32_t hy0 = y0 * kPrimeY, hy1 = (y0 + 1) * kPrimeY;
  const std::uint32_t hz0 = z0 * kPrimeZ, hz1 = (z0 + 1) * kPrimeZ;

  float c000 = Corner(hx0 ^ hy0 ^ hz0, fx, fy, fz);
  float c100 = Corner(hx1 ^ hy0 ^ hz0, fx - 1, fy, fz);
  float c010 = Corner(hx0 ^ hy1 ^ hz0, fx, fy - 1, fz);
  float c110 = Corner(hx1 ^ hy1 ^ hz0, fx - 1, fy - 1, fz);
  float c001 = Corner(hx0 ^ hy0 ^ hz1, fx, fy, fz - 1);
  float c101 = Corner(hx1 ^ hy0 ^ hz1, fx - 1, fy, fz - 1);
  float c011 = Corner(hx0 ^ hy1 ^ hz1, fx, fy - 1, fz - 1);
  float c111 = Corner(hx1 ^ hy1 ^ hz1, fx - 1, fy - 1, fz - 1);

  float x00 = Lerp(c000, c100, u), x10 = Lerp(c010, c110, u);
  float x01 = Lerp(c001, c101, u), x11 = Lerp(c011, c111, u);
  return Lerp(Lerp(x00, x10, v), Lerp(x01, x11, v), w);
}

float GradientNoise::Fractal(const engine::Vector3& p, int octaves) const {
  float sum = 0, weight = 1, norm = 0;
  engine::Vector3 q = p;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * Sample(q);
    norm += weight;
    weight *= 0.5f;
    // Offset each octave so lattice zeros do not line up.
    q = q * 2.0f + engine::Vector3{17.13f, 5.71f, 11.37f};
  }
  return norm > 0 ? sum / norm : 0.0f;
}

}  // namespace platform::painting
