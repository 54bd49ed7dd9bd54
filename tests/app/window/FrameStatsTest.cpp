#include <gtest/gtest.h>

#include "app/window/FrameStats.h"

namespace {

TEST(FrameStats, MedianOfOddAndEvenCountsIgnoresOrder) {
  app::FrameStats odd;
  for (double v : {9.0, 1.0, 5.0, 3.0, 7.0}) odd.Add(v);
  EXPECT_DOUBLE_EQ(odd.Median(), 5.0);
  app::FrameStats even;
  for (double v : {4.0, 1.0, 3.0, 2.0}) even.Add(v);
  EXPECT_DOUBLE_EQ(even.Median(), 2.5);
}

TEST(FrameStats, NinetyFifthPercentileIsTheNearestRank) {
  app::FrameStats stats;
  // 1..100 shuffled by a fixed stride: the 95th percentile is 95, the 100th the largest.
  for (int i = 0; i < 100; ++i) stats.Add(static_cast<double>((i * 37) % 100 + 1));
  EXPECT_DOUBLE_EQ(stats.Percentile(95), 95.0);
  EXPECT_DOUBLE_EQ(stats.Percentile(100), 100.0);
  EXPECT_DOUBLE_EQ(stats.Percentile(1), 1.0);
  // A few slow frames move the tail, not the median.
  app::FrameStats spiky;
  for (int i = 0; i < 90; ++i) spiky.Add(10.0);
  for (int i = 0; i < 10; ++i) spiky.Add(50.0);
  EXPECT_DOUBLE_EQ(spiky.Median(), 10.0);
  EXPECT_DOUBLE_EQ(spiky.Percentile(95), 50.0);
}

TEST(FrameStats, EmptyReportsZero) {
  app::FrameStats stats;
  EXPECT_EQ(stats.count(), 0u);
  EXPECT_DOUBLE_EQ(stats.Median(), 0.0);
  EXPECT_DOUBLE_EQ(stats.Percentile(95), 0.0);
}

}  // namespace
