#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// Column-vector convention: p' = M * p. m[row][col].
struct Matrix4x4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4x4 identity() { return {}; }
  static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
  static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
  // View matrix for a camera at `position` with rotation `rotation` (looking along +Z).
  static Matrix4x4 View(const Vector3& position, const Quaternion& rotation);

  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector3 MultiplyPoint(const Vector3& p) const;
  Vector3 MultiplyVector(const Vector3& v) const;
  Matrix4x4 inverse() const;
};

}  // namespace engine
