/*
 * Creates, applies and blends rotations held as quaternions, with angles in degrees at the
 * interface and radians inside. Euler() chains three AngleAxis() turns, and eulerAngles() takes
 * such a rotation apart again. RotateTowards() measures with Angle() and steps with Slerp(), which
 * hands nearly equal rotations to Lerp(). Rotation formulas assume unit length, so the blends and
 * LookRotation() normalise what they return.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The axis need not have unit length, but one too short to normalise gives no rotation. Half the
// angle is used because applying a quaternion involves it twice: 90 degrees about Y gives about
// (0, 0.707, 0, 0.707).
Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
  Vector3 n = axis.normalized();
  if (n == Vector3::zero()) return identity();
  float half = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  return AngleAxis(yDeg, Vector3::up()) * AngleAxis(xDeg, Vector3::right()) *
         AngleAxis(zDeg, Vector3::forward());
}

// Equals q * v * conjugate(q) for a unit quaternion, with fewer multiplications. For 90 degrees
// about Y and v = +Z, t is (1.414, 0, 0), t * w adds +X, and the last cross product cancels +Z,
// leaving +X.
Vector3 Quaternion::operator*(const Vector3& v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Quaternion Quaternion::normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  // The finite test also catches NaN, which passes the first comparison.
  if (m < 1e-12f || !std::isfinite(m)) return identity();
  return {x / m, y / m, z / m, w / m};
}

bool Quaternion::isFinite() const {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w);
}

Vector3 Quaternion::eulerAngles() const {
  // Rotation matrix entries needed for the Z-X-Y decomposition.
  float m02 = 2 * (x * z + w * y);
  float m12 = 2 * (y * z - w * x);
  float m22 = 1 - 2 * (x * x + y * y);
  float m10 = 2 * (x * y + w * z);
  float m11 = 1 - 2 * (x * x + z * z);
  float m00 = 1 - 2 * (y * y + z * z);
  float m20 = 2 * (x * z - w * y);
  float ex, ey, ez;
  // Rounding can push the value just past 1, where asin would return NaN.
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  ex = std::asin(sx);
  // The limit is a pitch of about 89.2 degrees. Beyond it, both arguments of each atan2 below
  // approach zero and the angles would be mostly noise.
  if (std::fabs(sx) < 0.9999f) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold roll into yaw.
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  // asin yields -90 to 90, so a pitch of -30 comes back as 330; callers comparing pitch must allow
  // for the wrap.
  return {Mathf::Repeat360(ex * Mathf::Rad2Deg), Mathf::Repeat360(ey * Mathf::Rad2Deg),
          Mathf::Repeat360(ez * Mathf::Rad2Deg)};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  Vector3 r = Vector3::Cross(up, f).normalized();
  // up is parallel to f or zero, so +Z stands in for it; if f also lies along Z, the X axis
  // serves.
  if (r == Vector3::zero()) r = Vector3::Cross(Vector3::forward(), f).normalized();
  if (r == Vector3::zero()) r = Vector3::right();
  Vector3 u = Vector3::Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quaternion q;
  // Each branch first derives a component that is safely away from zero, as s is four times that
  // component and the others are divided by it. For the identity, trace is 3, s is 4 and w is 1.
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Mathf::Clamp01(t);
  // q and -q are the same rotation; flipping the sign of b makes the blend take the shorter way
  // round.
  float sign = Dot(a, b) < 0 ? -1.0f : 1.0f;
  return Quaternion{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t,
                    a.z + (b.z * sign - a.z) * t, a.w + (b.w * sign - a.w) * t}
      .normalized();
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  t = Mathf::Clamp01(t);
  float cosTheta = Dot(a, b);
  Quaternion end = b;
  if (cosTheta < 0) {
    cosTheta = -cosTheta;
    end = {-b.x, -b.y, -b.z, -b.w};
  }
  // At this point the rotations are under about 3.6 degrees apart, and sinTheta nears zero as they
  // meet, so dividing by it would lose precision.
  if (cosTheta > 0.9995f) return Lerp(a, end, t);
  float theta = std::acos(cosTheta);
  float sinTheta = std::sin(theta);
  float wa = std::sin((1 - t) * theta) / sinTheta;
  float wb = std::sin(t * theta) / sinTheta;
  return Quaternion{a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb,
                    a.w * wa + end.w * wb}
      .normalized();
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q as equal, and the cap keeps acos in its domain. The result
  // is 0 to 180; differences below roughly 0.16 degrees count as 0.
  float d = std::min(std::fabs(Dot(a, b)), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg) {
  float angle = Angle(from, to);
  // Avoids dividing by zero below, and snaps exactly onto the target. Otherwise, 90 degrees apart
  // with a step of 30 gives t = 1/3.
  if (angle == 0) return to;
  return Slerp(from, to, std::min(1.0f, maxDeg / angle));
}

}  // namespace engine
