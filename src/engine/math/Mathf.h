#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// Scalar helpers. Degrees-to-radians uses the same single-precision factor the game's
// rotation code was tuned with, so angles converted here match the game's own conversions.
struct Mathf {
  static constexpr float Deg2Rad = 0.017453292f;
  static constexpr float Rad2Deg = 57.29578f;
  static constexpr float Epsilon = 1.17549435e-38f;
  static constexpr float PI = 3.14159265358979f;

  static float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
  static int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
  static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
  static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
  static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  static float MoveTowards(float cur, float target, float maxDelta) {
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
  }
  static bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8e-45f * 8);
  }
  // Wraps an angle into [0, 360).
  static float Repeat360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
  }
  static bool IsFinite(float v) { return std::isfinite(v); }
};

}  // namespace engine
