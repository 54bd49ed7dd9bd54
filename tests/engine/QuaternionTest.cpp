/*
 * Checks rotations built from Euler angles in degrees, from a direction, or by interpolation.
 * Results are judged by a rotated vector or by the angle left between two rotations, not by
 * comparing components.
 */
#include <gtest/gtest.h>

#include "engine/ExpectNear.h"
#include "engine/math/Quaternion.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

using enginetest::ExpectNear;

}  // namespace

TEST(Quaternion, YawTurnsForwardTowardsRight) {
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right(), 1e-3f);
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down(), 1e-3f);
}

TEST(Quaternion, EulerRoundTripsThroughEulerAngles) {
  const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 0}, {45, 180, 90}, {0, 0, 0}};
  for (const auto& e : cases) {
    Quaternion q = Quaternion::Euler(e);
    Quaternion back = Quaternion::Euler(q.eulerAngles());
    // Compares the rotations, not the angle triples, because one rotation has several: {0, 270, 0}
    // and {0, -90, 0} are the same.
    EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(Quaternion, LookRotationFacesTheDirection) {
  Vector3 dir = Vector3{1, 0.5f, -2}.normalized();
  ExpectNear(Quaternion::LookRotation(dir) * Vector3::forward(), dir, 1e-3f);
  ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up(), 1e-3f);
}

TEST(Quaternion, SlerpHalfwayAndEnds) {
  Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)), 0,
              0.05f);
  // A fraction of 1.5 stops at b; going on would give a yaw of 135 degrees.
  EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(a, b, 1.5f), b), 0.05f);
  EXPECT_LT(Quaternion::Angle(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0)),
            0.05f);
}
