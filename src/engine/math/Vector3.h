/*
 * Provides the three-component float vector that the matrix and quaternion code build on, for
 * positions, directions and scales alike. Operations work component by component and return new
 * values, apart from the compound assignments, which change the vector in place. Lengths come from
 * magnitude(), which normalized() and Distance() use, while comparisons of length can use
 * sqrMagnitude() and skip the square root.
 */
#pragma once

#include <cmath>

#include "engine/math/Mathf.h"

namespace engine {

// Axis convention, used everywhere in the project: Y is up, Z is forward, X is right
// (a left-handed frame, as seen by the player). A positive rotation about Y turns +Z
// towards +X.
struct Vector3 {
  float x = 0, y = 0, z = 0;

  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 down() { return {0, -1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }
  static constexpr Vector3 left() { return {-1, 0, 0}; }

  float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
  // A vector of length at most 1e-5 normalises to zero.
  Vector3 normalized() const {
    float m = magnitude();
    // A NaN length fails this comparison too and gives zero. Callers such as
    // Quaternion::LookRotation() test for that exact zero vector to detect a missing direction.
    return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
  }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  // The divisor is not tested: zero yields infinities or NaN, so callers must rule it out.
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(const Vector3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vector3& operator-=(const Vector3& o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vector3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // Compares exactly, with no tolerance, so results of different calculations may differ by
  // rounding alone.
  constexpr bool operator==(const Vector3&) const = default;

  static constexpr float Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
  }
  // The order matters, as swapping the arguments negates the result. In this frame up x forward is
  // right, which is how LookRotation() finds its X axis.
  static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
  }
  static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
  static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    t = Mathf::Clamp01(t);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // Values of t outside 0 to 1 continue along the line: 1.5 ends half the distance beyond b.
  static constexpr Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
  }
  // Dividing by the squared length means normal need not be a unit vector: v = (1, 2, 3) with
  // normal (0, 2, 0) has dot 4 and square 4, giving (1, 0, 3). A normal of practically zero length
  // defines no plane, so v is returned as it is.
  static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& normal) {
    float sq = normal.sqrMagnitude();
    if (sq < Mathf::Epsilon) return v;
    return v - normal * (Dot(v, normal) / sq);
  }
  // Shortens but never lengthens: (3, 4, 0) with a limit of 2.5 becomes (1.5, 2, 0). maxLen must
  // not be negative, since squaring hides its sign.
  static Vector3 ClampMagnitude(const Vector3& v, float maxLen) {
    float sq = v.sqrMagnitude();
    if (sq > maxLen * maxLen) return v.normalized() * maxLen;
    return v;
  }
  // With fmin, a NaN component on one side is ignored in favour of the other side's number.
  static Vector3 Min(const Vector3& a, const Vector3& b) {
    return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)};
  }
  static Vector3 Max(const Vector3& a, const Vector3& b) {
    return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)};
  }
};

inline constexpr Vector3 operator*(float s, const Vector3& v) {
  return v * s;
}

}  // namespace engine
