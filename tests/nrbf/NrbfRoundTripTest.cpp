/*
 * Sends values through the formatter to bytes and back, and expects what comes out to equal what
 * went in. RoundTrip carries every test: it records a failure in either direction and then returns
 * a default value, so the caller's comparisons still run. Floats are compared by their bits and
 * the rest by ==. Nothing is checked about the bytes themselves, only that writing and reading
 * agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "nrbf/TestRecords.h"

namespace {

template <class T>
T RoundTrip(const T& value) {
  nrbf::BinaryFormatter f = TestFormatter();
  std::string error;
  std::optional<std::string> bytes = f.Serialize(value, &error);
  EXPECT_TRUE(bytes) << error;
  // A failed write leaves an empty stream here, so reading fails as well and both reasons are
  // reported.
  std::optional<T> back = f.Deserialize<T>(bytes.value_or(""), &error);
  EXPECT_TRUE(back) << error;
  return back.value_or(T{});
}

// == would call NaN unequal to itself and -0.0 equal to 0.0. Comparing memory needs a T without
// padding, such as a struct of floats.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

TEST(NrbfRoundTrip, ListsKeepTheirRecordsInOrder) {
  for (const PartProgressList& list :
       {PartProgressList{}, PartProgressList{{1, true}, {0, false}},
        PartProgressList{{3, false},
                         {-7, true},
                         {std::numeric_limits<std::int32_t>::max(), true},
                         {std::numeric_limits<std::int32_t>::min(), false},
                         {2, false}}}) {
    EXPECT_EQ(RoundTrip(list), list);
  }
}

TEST(NrbfRoundTrip, VectorAndRotationComeBackBitForBit) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  struct Case {
    TestVector3 position;
    TestQuaternion rotation;
  } cases[] = {
      {{1, 2, 3}, {0, 0, 0, 1}},
      {{-0.0f, tiny, nan}, {-0.0f, std::numeric_limits<float>::infinity(), 0.1f, -tiny}},
  };
  for (const Case& c : cases) {
    PlayerRecord p;
    p.playerName = "Ana Ñ";
    p.playerCash = -500;
    p.playerOrderRecieveCount = 12;
    p.playerPosition = c.position;
    p.playerRotation = c.rotation;
    PlayerRecord back = RoundTrip(p);
    EXPECT_EQ(back.playerName, p.playerName);
    EXPECT_EQ(back.playerCash, p.playerCash);
    EXPECT_EQ(back.playerOrderRecieveCount, p.playerOrderRecieveCount);
    EXPECT_TRUE(SameBits(back.playerPosition, p.playerPosition));
    EXPECT_TRUE(SameBits(back.playerRotation, p.playerRotation));
  }
}

TEST(NrbfRoundTrip, TextsOfEveryLengthPrefixSize) {
  // Seven bits per prefix byte put the steps at 128, 16384 and 2097152, so these lengths need one
  // to four bytes.
  for (std::size_t n : {0u, 1u, 127u, 128u, 16383u, 16384u, 2100000u}) {
    std::string text(n, 'x');
    // Mixes in zero bytes and bytes above 127, so a text must survive as raw bytes.
    for (std::size_t i = 0; i < n; i += 7) text[i] = static_cast<char>(i % 251);
    EXPECT_EQ(RoundTrip(text), text) << n;
  }
}

// Nested records and lists go by reference and come back whole.
struct Workshop {
  std::string name;
  PartProgressList parts;
  PlayerRecord owner;
  PartProgressList spare;
  static constexpr std::string_view kStoredName = "Test.Workshop";
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"name", &Workshop::name}, nrbf::Field{"parts", &Workshop::parts},
                      nrbf::Field{"owner", &Workshop::owner},
                      nrbf::Field{"spare", &Workshop::spare}};
  }
};

TEST(NrbfRoundTrip, NestedRecordsAndLists) {
  Workshop w;
  w.name = "north";
  w.parts = {{1, true}, {2, false}, {3, true}};
  w.owner.playerPosition = {4, 5, 6};
  w.spare = {{9, false}};
  Workshop back = RoundTrip(w);
  EXPECT_EQ(back.name, "north");
  EXPECT_EQ(back.parts, w.parts);
  // The owner's name was never set, so the default has to travel through the stream.
  EXPECT_EQ(back.owner.playerName, "Enter Name");
  EXPECT_EQ(back.owner.playerPosition, w.owner.playerPosition);
  EXPECT_EQ(back.spare, w.spare);
}

}  // namespace
