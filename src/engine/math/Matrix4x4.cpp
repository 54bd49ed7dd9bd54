/*
 * Builds and combines 4x4 transforms for column vectors, with translation in the last column.
 * TRS() places an object in the world, View() inverts such a placement for a camera, and
 * Perspective() maps view space to clip space. operator* chains them, with the right-hand matrix
 * applied first, so a full chain reads projection * view * model. Each function returns a new
 * matrix and leaves its operands unchanged.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace engine {

// Scales first, then rotates, then translates: with scale (2, 1, 1), no rotation and translation
// (5, 0, 0), the point (1, 0, 0) goes to (7, 0, 0). The rotation formula holds only for a unit
// quaternion, and r is not normalised here.
Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& r, const Vector3& s) {
  Matrix4x4 out;
  float x = r.x, y = r.y, z = r.z, w = r.w;
  float rm[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                    {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                    {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  float sc[3] = {s.x, s.y, s.z};
  // Multiplying column j by sc[j] equals rotation * scale, so the scale acts along the object's
  // own axes. The bottom row keeps its identity default of 0, 0, 0, 1.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = rm[i][j] * sc[j];
  out.m[0][3] = t.x;
  out.m[1][3] = t.y;
  out.m[2][3] = t.z;
  return out;
}

// fovYDeg is the full vertical angle, and aspect is width over height. n and f must differ and
// aspect must not be zero, as both are divided by. For n = 1 and f = 3 the depth terms are 2 and
// -3, so z = 1 gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1.
Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float n, float f) {
  Matrix4x4 out;
  float t = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
  out.m[0][0] = t / aspect;
  out.m[1][1] = t;
  // Left-handed view space (+Z forward) into GL clip space.
  out.m[2][2] = (f + n) / (f - n);
  out.m[2][3] = -2 * f * n / (f - n);
  // Copies view-space z into w, which makes the later division shrink distant things. The identity
  // default of 1 at m[3][3] has to be cleared, or w would be z + 1.
  out.m[3][2] = 1;
  out.m[3][3] = 0;
  return out;
}

Matrix4x4 Matrix4x4::View(const Vector3& position, const Quaternion& rotation) {
  // Inverting the camera's placement moves the world in front of it: for an unrotated camera at
  // (0, 0, -10), the world origin lands at z = 10.
  return TRS(position, rotation, Vector3::one()).inverse();
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[i][k] * o.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  float x = m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3];
  float y = m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3];
  float z = m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3];
  float w = m[3][0] * p.x + m[3][1] * p.y + m[3][2] * p.z + m[3][3];
  // w is 1 for affine matrices, so the division is skipped there. After a projection it performs
  // the perspective divide; a w of 0 has no finite point and returns the undivided values.
  if (w != 1.0f && w != 0.0f) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Leaves out the translation column and the divide by w, so it suits directions and offsets, not
// positions. Scale still applies, so a unit vector may not stay one.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Matrix4x4 Matrix4x4::inverse() const {
  // General 4x4 inverse by cofactors; a singular matrix yields identity.
  const float* a = &m[0][0];
  // Both arrays are flat and row-major: index 4 * row + column, so a[6] is m[1][2]. inv receives
  // the cofactors already transposed, which leaves only the division by the determinant.
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Expands along the first row, reusing the cofactors that ended up in the first column of inv.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Matrix4x4 r;
  // r is still the identity here. The limit is absolute, so very small scales count as singular
  // too: a uniform scale of 1e-7 has a determinant of 1e-21.
  if (std::fabs(det) < 1e-20f) return r;
  float invDet = 1.0f / det;
  float* o = &r.m[0][0];
  for (int i = 0; i < 16; ++i) o[i] = inv[i] * invDet;
  return r;
}

}  // namespace engine
