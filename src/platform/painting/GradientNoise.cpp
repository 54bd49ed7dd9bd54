#include "platform/painting/GradientNoise.h"

#include <cmath>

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

float Fade(float t) {
  return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float a, float b, float t) {
  return a + (b - a) * t;
}

}  // namespace

float GradientNoise::Corner(int ix, int iy, int iz, float fx, float fy, float fz) const {
  std::uint32_t h = seed_;
  h = Mix(h ^ (static_cast<std::uint32_t>(ix) * 0x8da6b343U));
  h = Mix(h ^ (static_cast<std::uint32_t>(iy) * 0xd8163841U));
  h = Mix(h ^ (static_cast<std::uint32_t>(iz) * 0xcb1ab31fU));
  // One of the twelve cube-edge directions.
  switch (h % 12U) {
    case 0:
      return fx + fy;
    case 1:
      return -fx + fy;
    case 2:
      return fx - fy;
    case 3:
      return -fx - fy;
    case 4:
      return fx + fz;
    case 5:
      return -fx + fz;
    case 6:
      return fx - fz;
    case 7:
      return -fx - fz;
    case 8:
      return fy + fz;
    case 9:
      return -fy + fz;
    case 10:
      return fy - fz;
    default:
      return -fy - fz;
  }
}

float GradientNoise::Sample(const engine::Vector3& point) const {
  // Keeps the lattice index inside int range for absurd inputs.
  constexpr float kLimit = 1.0e6f;
  engine::Vector3 p{std::fmax(-kLimit, std::fmin(kLimit, point.x)),
                    std::fmax(-kLimit, std::fmin(kLimit, point.y)),
                    std::fmax(-kLimit, std::fmin(kLimit, point.z))};
  float fx0 = std::floor(p.x), fy0 = std::floor(p.y), fz0 = std::floor(p.z);
  int x0 = static_cast<int>(fx0), y0 = static_cast<int>(fy0), z0 = static_cast<int>(fz0);
  float fx = p.x - fx0, fy = p.y - fy0, fz = p.z - fz0;
  float u = Fade(fx), v = Fade(fy), w = Fade(fz);

  float c000 = Corner(x0, y0, z0, fx, fy, fz);
  float c100 = Corner(x0 + 1, y0, z0, fx - 1, fy, fz);
  float c010 = Corner(x0, y0 + 1, z0, fx, fy - 1, fz);
  float c110 = Corner(x0 + 1, y0 + 1, z0, fx - 1, fy - 1, fz);
  float c001 = Corner(x0, y0, z0 + 1, fx, fy, fz - 1);
  float c101 = Corner(x0 + 1, y0, z0 + 1, fx - 1, fy, fz - 1);
  float c011 = Corner(x0, y0 + 1, z0 + 1, fx, fy - 1, fz - 1);
  float c111 = Corner(x0 + 1, y0 + 1, z0 + 1, fx - 1, fy - 1, fz - 1);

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
