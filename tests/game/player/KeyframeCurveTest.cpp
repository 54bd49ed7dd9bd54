/*
 * Samples curves at chosen times to check their values, their range and how they behave outside
 * the first and last key. The curves come from Smooth, EaseInOut, explicit keys or nothing at all,
 * and Evaluate is the one way their shape is observed.
 */
#include "game/player/KeyframeCurve.h"

#include <gtest/gtest.h>

using game::KeyframeCurve;

namespace {

TEST(KeyframeCurveTest, PassesThroughItsKeysAndHoldsFlatOutsideThem) {
  KeyframeCurve bob = KeyframeCurve::Smooth({{0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}});
  const struct {
    float time, value;
  } cases[] = {{-3, 0}, {0, 0}, {0.5f, 1}, {1, 0}, {1.5f, -1}, {2, 0}, {9, 0}};
  for (const auto& c : cases) EXPECT_NEAR(bob.Evaluate(c.time), c.value, 1e-6f) << c.time;
  EXPECT_FLOAT_EQ(bob.duration(), 2.0f);
}

TEST(KeyframeCurveTest, SmoothCurveRisesSteadilyBetweenARisingPair) {
  KeyframeCurve bob = KeyframeCurve::Smooth({{0, 0}, {0.5f, 1}, {1, 0}});
  float last = bob.Evaluate(0);
  for (float t = 0.05f; t <= 0.5f; t += 0.05f) {
    float v = bob.Evaluate(t);
    EXPECT_GT(v, last) << t;
    // The bound catches overshoot: the pair rises from 0 to 1, and a smoothed curve could
    // otherwise bulge above its upper key.
    EXPECT_LE(v, 1.0f + 1e-6f) << t;
    last = v;
  }
}

TEST(KeyframeCurveTest, EaseInOutIsFlatAtBothEndsAndHalfWayInTheMiddle) {
  KeyframeCurve ease = KeyframeCurve::EaseInOut(0, 0, 1, 1);
  EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
  // A straight line would read exactly 0.05 here and 0.95 below. Flat ends keep the curve under
  // that line near the start and above it near the end.
  EXPECT_LT(ease.Evaluate(0.05f), 0.05f);
  EXPECT_GT(ease.Evaluate(0.95f), 0.95f);
}

TEST(KeyframeCurveTest, KeysGivenOutOfOrderAreSortedAndAnEmptyCurveReadsZero) {
  KeyframeCurve curve({{1, 5, 0, 0}, {0, 1, 0, 0}});
  EXPECT_FLOAT_EQ(curve.Evaluate(0), 1.0f);
  EXPECT_FLOAT_EQ(curve.Evaluate(1), 5.0f);
  EXPECT_EQ(KeyframeCurve().Evaluate(0.3f), 0.0f);
}

}  // namespace
