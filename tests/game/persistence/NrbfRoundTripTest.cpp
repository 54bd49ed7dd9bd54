/*
 * Checks that a part list and a player record survive serializing to bytes and reading back
 * through one formatter; each step must yield a value before it is dereferenced, and its error
 * text explains a failure.
 */
#include <gtest/gtest.h>

#include "game/persistence/TestRecords.h"
#include "game/persistence/nrbf/BinaryFormatter.h"

TEST(NrbfRoundTrip, Smoke) {
  nrbf::BinaryFormatter f = TestFormatter();
  PartProgressList list{{1, true}, {0, false}};
  std::string error;
  auto bytes = f.Serialize(list, &error);
  ASSERT_TRUE(bytes) << error;
  auto back = f.Deserialize<PartProgressList>(*bytes, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, list);
  PlayerRecord p;
  p.playerPosition = {1, 2, 3};
  auto pb = f.Serialize(p, &error);
  ASSERT_TRUE(pb) << error;
  auto pback = f.Deserialize<PlayerRecord>(*pb, &error);
  ASSERT_TRUE(pback) << error;
  EXPECT_EQ(pback->playerPosition, p.playerPosition);
}
