// Golden bytes: the writer's layout of each shape, and the other arrangements a conforming writer
// may give the same shapes, assembled record by record.
#include <gtest/gtest.h>

#include <functional>

#include "nrbf/NrbfBytes.h"
#include "nrbf/NrbfStreams.h"
#include "nrbf/TestRecords.h"
#include "nrbf/Writer.h"

namespace {

using B = NrbfBytes;
using P = nrbf::PrimitiveType;
using namespace nrbf_names;

// Name, cash and order count keep PlayerRecord's own defaults, which have to stay "Enter Name",
// 2500 and 0: the tests below compare this value with nrbf_streams::Player(), where those three
// are written out.
PlayerRecord DefaultPlayerAt123() {
  PlayerRecord p;
  p.playerPosition = {1, 2, 3};
  p.playerRotation = {0, 0, 0, 1};
  return p;
}

// Compares field by field with EXPECT, so one run reports every field that differs and names it.
void ExpectSamePlayer(const PlayerRecord& got, const PlayerRecord& want) {
  EXPECT_EQ(got.playerName, want.playerName);
  EXPECT_EQ(got.playerCash, want.playerCash);
  EXPECT_EQ(got.playerOrderRecieveCount, want.playerOrderRecieveCount);
  EXPECT_EQ(got.playerPosition, want.playerPosition);
  EXPECT_EQ(got.playerRotation, want.playerRotation);
}

// Compares whole streams, so object ids, record order and null runs are fixed along with the
// values. A deliberate change of layout has to be made in nrbf_streams too.
TEST(NrbfGolden, WriterLaysOutEachShapeAsDocumented) {
  nrbf::BinaryFormatter f = TestFormatter();
  EXPECT_EQ(f.Serialize(PartProgressList{{1, true}, {0, false}}).value(), nrbf_streams::PartList());
  EXPECT_EQ(f.Serialize(DefaultPlayerAt123()).value(), nrbf_streams::Player());
  EXPECT_EQ(f.Serialize(std::string("Hello")).value(), nrbf_streams::Text("Hello"));
}

// Values go to bytes directly; the document writer must lay out the same graph identically.
TEST(NrbfGolden, DirectAndDocumentWritersAgree) {
  nrbf::BinaryFormatter f = TestFormatter();
  // ASSERT_TRUE returns from the lambda alone, so a value that fails to encode does not stop the
  // calls after it.
  auto agree = [&](const auto& value) {
    std::optional<std::string> direct = f.Serialize(value);
    std::optional<nrbf::Document> doc = f.ToDocument(value);
    ASSERT_TRUE(direct && doc);
    EXPECT_EQ(*direct, nrbf::Writer::Write(*doc));
  };
  agree(PartProgressList{});
  agree(PartProgressList(1));
  // 300 records in a capacity that doubles from 4 to 512 leave 212 empty slots, so both writers
  // must also agree on a null run.
  agree(PartProgressList(300, PartProgressRecord{7, true}));
  agree(DefaultPlayerAt123());
  // A length of 40000 is above 16383, the most that two 7-bit groups hold, so the prefix takes
  // three bytes.
  agree(std::string(40000, 'z'));
  agree(TestVector3{1, 2, 3});
}

TEST(NrbfGolden, WriterCompressesNullRunsByLength) {
  nrbf::BinaryFormatter f = TestFormatter();
  // Capacity 4 with 3 used: a single ObjectNull closes the array.
  std::string three = f.Serialize(PartProgressList(3)).value();
  // The bytes are a reference to object 6, one ObjectNull, then the first element's class record.
  // Ids 1 to 3 go to the list, the library and the array, so the third element is 6. The length 7
  // is passed because the literal holds zero bytes, at which a plain conversion would stop.
  EXPECT_NE(three.find(std::string("\x09\x06\0\0\0\x0A\x05", 7)), std::string::npos);
  // Capacity 512 with 257 used: 255 slots left, still the one-byte run.
  std::string many = f.Serialize(PartProgressList(257)).value();
  // 512 - 257 = 255 = 0xFF, the largest count that fits the one-byte run. The 0x05 after it starts
  // the first element's record, which shows that a single run fills the array.
  EXPECT_NE(many.find(std::string("\x0D\xFF\x05", 3)), std::string::npos);
  // Capacity 1024 with 513 used: 511 slots need the INT32 run.
  std::string more = f.Serialize(PartProgressList(513)).value();
  // 1024 - 513 = 511 = 0x1FF, stored low byte first as FF 01 00 00.
  EXPECT_NE(more.find(std::string("\x0E\xFF\x01\0\0\x05", 6)), std::string::npos);
  // The null slots must not come back as records: each list has to return with its used size, not
  // its capacity.
  for (std::size_t n : {3u, 257u, 513u}) {
    EXPECT_EQ(f.Deserialize<PartProgressList>(f.Serialize(PartProgressList(n)).value())->size(), n);
  }
}

// The stream is held as a function, so it is built when its test runs. The name becomes part of
// the test's name, so it must be unique and made of letters and digits.
struct ListCase {
  const char* name;
  std::function<std::string()> bytes;
};

class NrbfListArrangements : public ::testing::TestWithParam<ListCase> {};

// Each arrangement must give the same two records in the same order. That order comes from the
// array's slots, not from where the element records stand in the stream.
TEST_P(NrbfListArrangements, LoadTheTwoRecords) {
  std::string error;
  auto list = TestFormatter().Deserialize<PartProgressList>(GetParam().bytes(), &error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(*list, (PartProgressList{{1, true}, {0, false}}));
}

// Kept at namespace scope so the lambdas below can use it without a capture, and indexed one by
// one so that a case can swap the two members.
const B::Member kPartMembers[] = {B::Prim("currentTaskIndex", P::Int32),
                                  B::Prim("isRepaired", P::Boolean)};

INSTANTIATE_TEST_SUITE_P(
    Shapes, NrbfListArrangements,
    ::testing::Values(
        ListCase{"WriterLayout", [] { return nrbf_streams::PartList(); }},
        // Elements and array before the list: backward references, nulls one by one, a library
        // that nothing uses, the root not first.
        ListCase{"BackwardReferencesAndSingleNulls",
                 [] {
                   // The header names object 1 as root, so the list is found although its record
                   // comes last. Record 11 borrows the member names and types of record 10 and
                   // therefore carries values only. Two references and two nulls fill the four
                   // slots. A _version of 7 beside a _size of 2 must make no difference to the
                   // result.
                   return B()
                       .Header(1)
                       .Library(7, "Unused, Version=1.0.0.0")
                       .Library(2, kLibrary)
                       .Class(10, kPart, {kPartMembers[0], kPartMembers[1]}, 2)
                       .I32(1)
                       .Bool(true)
                       .ClassWithId(11, 10)
                       .I32(0)
                       .Bool(false)
                       .ClassArray(3, 4, kPart, 2)
                       .Ref(10)
                       .Ref(11)
                       .Null()
                       .Null()
                       .Class(1, kPartList,
                              {B::Cls("_items", kPartArray, 2), B::Prim("_size", P::Int32),
                               B::Prim("_version", P::Int32)},
                              2)
                       .Ref(3)
                       .I32(2)
                       .I32(7)
                       .End()
                       .str();
                 }},
        // ArraySingleObject with the elements inline, an INT32 null run, the list's members in
        // another order.
        ListCase{"InlineElementsInObjectArray",
                 [] {
                   // Two inline elements and a run of 298 nulls make up the 300 slots. Record 4
                   // declares isRepaired first, and record 5 reuses that order, so both give the
                   // boolean before the integer. The values must be matched to fields by member
                   // name, not by position.
                   return B()
                       .Header(1)
                       .Library(2, kLibrary)
                       .Class(1, kPartList,
                              {B::Prim("_size", P::Int32), B::Prim("_version", P::Int32),
                               B::Cls("_items", kPartArray, 2)},
                              2)
                       .I32(2)
                       .I32(2)
                       .Ref(3)
                       .ObjectArray(3, 300)
                       .Class(4, kPart, {kPartMembers[1], kPartMembers[0]}, 2)
                       .Bool(true)
                       .I32(1)
                       .ClassWithId(5, 4)
                       .Bool(false)
                       .I32(0)
                       .Nulls(298)
                       .End()
                       .str();
                 }},
        // A BinaryLibrary record between array elements, and a forward reference from the array.
        ListCase{"LibraryRecordAmongElements",
                 [] {
                   // The library record takes no array slot: element 4 and the reference to 5
                   // already fill both. Record 5 follows once the array is complete and resolves
                   // the reference.
                   return B()
                       .Header(1)
                       .Library(2, kLibrary)
                       .Class(1, kPartList,
                              {B::Cls("_items", kPartArray, 2), B::Prim("_size", P::Int32),
                               B::Prim("_version", P::Int32)},
                              2)
                       .Ref(3)
                       .I32(2)
                       .I32(2)
                       .ObjectArray(3, 2)
                       .Library(9, "Elsewhere")
                       .Class(4, kPart, {kPartMembers[0], kPartMembers[1]}, 2)
                       .I32(1)
                       .Bool(true)
                       .Ref(5)
                       .ClassWithId(5, 4)
                       .I32(0)
                       .Bool(false)
                       .End()
                       .str();
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// The references to 6 and 5 are met before their records, so the reader has to hold them open
// until the rest of the stream is read.
TEST(NrbfGolden, PlayerWithReferencedVectorAndStringLoads) {
  // The position and the name as their own records after the player, the rotation inline after
  // a library declared inside the member value.
  std::string bytes =
      B().Header(1)
          .Library(2, kLibrary)
          .Class(1, kPlayer,
                 {B::Text("playerName"), B::Prim("playerCash", P::Int32),
                  B::Prim("playerOrderRecieveCount", P::Int32),
                  B::Cls("playerPosition", kVector, 2), B::Cls("playerRotation", kRotation, 2)},
                 2)
          .Ref(6)
          .I32(-40)
          .I32(3)
          .Ref(5)
          .Library(8, "Unused")
          .Class(-3, kRotation,
                 {B::Prim("w", P::Single), B::Prim("x", P::Single), B::Prim("y", P::Single),
                  B::Prim("z", P::Single)},
                 2)
          .F32(0.5f)
          .F32(0.5f)
          .F32(-0.5f)
          .F32(0.5f)
          .Class(5, kVector,
                 {B::Prim("x", P::Single), B::Prim("y", P::Single), B::Prim("z", P::Single)}, 2)
          .F32(-1)
          .F32(0)
          .F32(1e30f)
          .String(6, "Ana")
          .End()
          .str();
  std::string error;
  auto player = TestFormatter().Deserialize<PlayerRecord>(bytes, &error);
  ASSERT_TRUE(player) << error;
  PlayerRecord want;
  want.playerName = "Ana";
  want.playerCash = -40;
  want.playerOrderRecieveCount = 3;
  want.playerPosition = {-1, 0, 1e30f};
  // The stream gives w first, then x, y and z as 0.5, 0.5, -0.5, 0.5, while this initializer runs
  // x, y, z, w. The odd sign on y would show a reader that goes by position.
  want.playerRotation = {0.5f, -0.5f, 0.5f, 0.5f};
  ExpectSamePlayer(*player, want);
}

// The second half checks that a stored null replaces the default name: the result is an empty
// text, not "Enter Name".
TEST(NrbfGolden, PlayerStreamLoadsAndNullNameReadsEmpty) {
  std::string error;
  auto player = TestFormatter().Deserialize<PlayerRecord>(nrbf_streams::Player(), &error);
  ASSERT_TRUE(player) << error;
  ExpectSamePlayer(*player, DefaultPlayerAt123());

  std::string withNull = nrbf_streams::Player();
  std::string name = B().String(3, "Enter Name").str();
  // Swaps the whole string record for the one-byte null. Nothing else in the stream refers to
  // object 3, so it stays well formed. The builder makes the same bytes that Player() holds; if
  // they ever differed, find would return npos and replace would throw.
  withNull.replace(withNull.find(name), name.size(), B().Null().str());
  player = TestFormatter().Deserialize<PlayerRecord>(withNull, &error);
  ASSERT_TRUE(player) << error;
  EXPECT_EQ(player->playerName, "");
}

// The cases cover an empty text, characters of several bytes, whose prefix counts bytes and not
// characters, a 300-byte text with a two-byte prefix (AC 02), and a root whose id is not 1.
TEST(NrbfGolden, TextArrangementsLoad) {
  std::string long300(300, 'a');
  struct Case {
    std::string bytes;
    std::string want;
  } cases[] = {
      {nrbf_streams::Text(""), ""},
      {nrbf_streams::Text("Çalış — عربى"), "Çalış — عربى"},
      {nrbf_streams::Text(long300), long300},
      {B().Header(5).Library(2, "Unused").String(5, "root").End().str(), "root"},
  };
  for (const Case& c : cases) {
    std::string error;
    auto text = TestFormatter().Deserialize<std::string>(c.bytes, &error);
    ASSERT_TRUE(text) << error;
    EXPECT_EQ(*text, c.want);
  }
}

TEST(NrbfGolden, NullRootIsNothingWithoutError) {
  std::string bytes = B().Header(0).Null().End().str();
  // The preset text shows that the call clears the error. An empty error beside an empty result is
  // how a caller tells a null root from a refused stream.
  std::string error = "unchanged";
  EXPECT_FALSE(TestFormatter().Deserialize<PlayerRecord>(bytes, &error));
  EXPECT_EQ(error, "");
  // A default Document stands for the same null root, so writing one must give exactly these
  // bytes.
  EXPECT_EQ(nrbf::Writer::Write(nrbf::Document{}), bytes);
}

}  // namespace
