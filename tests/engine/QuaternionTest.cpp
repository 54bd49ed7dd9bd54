#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Quaternion, YawTurnsForwardTowardsRight) {
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3::forward(), Vector3::right());
  ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), Vector3::down());
}

TEST(Quaternion, EulerRoundTripsThroughEulerAngles) {
  const Vector3 cases[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 0}, {45, 180, 90}, {0, 0, 0}};
  for (const auto& e : cases) {
    Quaternion q = Quaternion::Euler(e);
    Quaternion back = Quaternion::Euler(q.eulerAngles());
    EXPECT_LT(Quaternion::Angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(Quaternion, LookRotationFacesTheDirection) {
  Vector3 dir = Vector3{1, 0.5f, -2}.normalized();
  ExpectNear(Quaternion::LookRotation(dir) * Vector3::forward(), dir);
  ExpectNear(Quaternion::LookRotation(Vector3::up()) * Vector3::forward(), Vector3::up());
}

TEST(Quaternion, SlerpHalfwayAndEnds) {
  Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0)), 0,
              0.05f);
  EXPECT_LT(Quaternion::Angle(Quaternion::Slerp(a, b, 1.5f), b), 0.05f);
  EXPECT_LT(Quaternion::Angle(Quaternion::RotateTowards(a, b, 30), Quaternion::Euler(0, 30, 0)),
            0.05f);
}
