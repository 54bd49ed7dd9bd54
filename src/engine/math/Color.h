/*
 * Plain colour values, as four floats or four bytes, that start out opaque white.
 */
#pragma once

#include <cstdint>

namespace engine {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // Compares floats exactly, without tolerance, so a NaN channel makes a colour unequal even to
  // itself.
  constexpr bool operator==(const Color&) const = default;
};

struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr bool operator==(const Color32&) const = default;
};

}  // namespace engine
