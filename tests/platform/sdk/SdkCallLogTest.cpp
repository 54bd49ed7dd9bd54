#include <gtest/gtest.h>

#include <string>

#include "platform/sdk/SdkCallLog.h"

using platform::sdk::SdkCallLog;

// The game asks for ad readiness every frame; over a long session the record keeps only the
// newest entries, in order, and says how many it let go.
TEST(SdkCallLog, KeepsTheNewestEntriesOfALongSessionInOrder) {
  SdkCallLog log;
  const std::size_t extra = 25;
  for (std::size_t i = 0; i < SdkCallLog::kMaxEntries + extra; ++i) {
    if (i % 2)
      log.RecordEvent("Tick", {std::to_string(i)}, static_cast<double>(i));
    else
      log.RecordCall("IsReady", {std::to_string(i)}, static_cast<double>(i));
  }
  auto entries = log.Entries();
  ASSERT_EQ(entries.size(), SdkCallLog::kMaxEntries);
  EXPECT_EQ(log.dropped(), extra);
  EXPECT_EQ(entries.front().args, std::vector<std::string>{std::to_string(extra)});
  const std::size_t last = SdkCallLog::kMaxEntries + extra - 1;
  EXPECT_EQ(entries.back().Describe(),
            std::string(last % 2 ? "Tick(" : "IsReady(") + std::to_string(last) + ")");
  EXPECT_EQ(log.CountCalls("IsReady") + log.CountEvents("Tick"),
            static_cast<int>(SdkCallLog::kMaxEntries));
  log.Clear();
  EXPECT_TRUE(log.Entries().empty());
  EXPECT_EQ(log.dropped(), 0u);
}
