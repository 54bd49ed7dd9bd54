// Valid streams whose records do not make the requested type: the load fails and says why.
#include <gtest/gtest.h>

#include <functional>

#include "nrbf/NrbfBytes.h"
#include "nrbf/NrbfStreams.h"
#include "nrbf/TestRecords.h"

namespace {

using B = NrbfBytes;
using P = nrbf::PrimitiveType;
using namespace nrbf_names;

// Returns the text of a load that must fail. If the load succeeds, the expectation fails the
// running test, but the call still returns, so the caller's message check runs as well.
template <class T>
std::string LoadError(const std::string& bytes) {
  std::string error;
  EXPECT_FALSE(TestFormatter().Deserialize<T>(bytes, &error));
  return error;
}

TEST(NrbfBinding, RootOfAnotherTypeIsRefused) {
  struct Case {
    // A callable, because each case asks for a different C++ type and the template argument has to
    // be fixed inside the lambda.
    std::function<std::string()> load;
    const char* message;
  } cases[] = {
      {[] { return LoadError<PartProgressList>(nrbf_streams::Player()); },
       "expected a record of class 'Tankworks.List`1[[Tankworks.SaveableTankProperties]]' "
       "(library 'Tankworks'), found a record of class 'Tankworks.PlayerData'"},
      {[] { return LoadError<PlayerRecord>(nrbf_streams::PartList()); },
       "found a record of class 'Tankworks.List`1"},
      {[] { return LoadError<PlayerRecord>(nrbf_streams::Text("table")); },
       "expected a record of class 'Tankworks.PlayerData' (library 'Tankworks'), found a text"},
      {[] { return LoadError<PartProgressList>(nrbf_streams::Text("table")); }, "found a text"},
      {[] { return LoadError<std::string>(nrbf_streams::Player()); },
       "the root is a record of class 'Tankworks.PlayerData'"},
  };
  for (const Case& c : cases) {
    std::string error = c.load();
    // The message need only occur somewhere in the error, so a case can give just the part that
    // matters to it.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A player stream whose class record is replaced.
std::string PlayerWith(std::initializer_list<B::Member> members, const std::string& values) {
  // The root id 1 in the header must equal the class record's id, and library 2 is declared before
  // the class that names it. The values are appended unchecked: the caller must supply them in the
  // order of the members, with the bytes each declared type takes.
  return B().Header(1).Library(2, kLibrary).Class(1, kPlayer, members, 2).str() + values +
         B().End().str();
}

// Writes the full class description every time, so a vector can stand anywhere in a stream without
// an earlier record to lean on. Each id must be unused in that stream, which is why callers pass
// -1, -2 and -3.
B Vector(std::int32_t id, float x, float y, float z) {
  return B()
      .Class(id, kVector,
             {B::Prim("x", P::Single), B::Prim("y", P::Single), B::Prim("z", P::Single)}, 2)
      .F32(x)
      .F32(y)
      .F32(z);
}

// The five members of an intact player record, in stored order. Cases below swap or drop one of
// them and keep the rest.
const B::Member kName = B::Text("playerName");
const B::Member kCash = B::Prim("playerCash", P::Int32);
const B::Member kOrders = B::Prim("playerOrderRecieveCount", P::Int32);
const B::Member kPositionMember = B::Cls("playerPosition", kVector, 2);
const B::Member kRotationMember = B::Cls("playerRotation", nrbf_names::kRotation, 2);

// Always the identity rotation (0, 0, 0, 1), since these cases never look at its value.
B Rotation(std::int32_t id) {
  return B()
      .Class(id, nrbf_names::kRotation,
             {B::Prim("x", P::Single), B::Prim("y", P::Single), B::Prim("z", P::Single),
              B::Prim("w", P::Single)},
             2)
      .F32(0)
      .F32(0)
      .F32(0)
      .F32(1);
}

// Each case departs from a well-formed player in one respect, and the remaining bytes are kept in
// step so that the stream itself stays readable. The wider integer is written as two I32 calls,
// low half first, so I32(1).I32(0) is the 64-bit cash of 1 and the next I32(0) is the order count.
// In the same way the double x takes two I32(0) calls before the two floats. ClassWithId(-2, -1)
// repeats the rotation layout of record -1 and so needs no member list.
TEST(NrbfBinding, RecordMembersMustMatchTheFields) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"missing field",
       PlayerWith({kName, kCash, kPositionMember, kRotationMember},
                  B().Null().I32(1).str() + Vector(-1, 1, 2, 3) + Rotation(-2)),
       "class 'Tankworks.PlayerData' has 4 members, expected 5"},
      {"renamed field",
       PlayerWith({kName, kCash, B::Prim("orders", P::Int32), kPositionMember, kRotationMember},
                  B().Null().I32(1).I32(0).str() + Vector(-1, 1, 2, 3) + Rotation(-2)),
       "has no member 'playerOrderRecieveCount'"},
      {"wider integer",
       PlayerWith(
           {kName, B::Prim("playerCash", P::Int64), kOrders, kPositionMember, kRotationMember},
           B().Null().I32(1).I32(0).I32(0).str() + Vector(-1, 1, 2, 3) + Rotation(-2)),
       "Tankworks.PlayerData.playerCash: expected Int32, found a Int64"},
      {"rotation where the position goes",
       PlayerWith({kName, kCash, kOrders, B::Cls("playerPosition", nrbf_names::kRotation, 2),
                   kRotationMember},
                  B().Null().I32(1).I32(0).str() + Rotation(-1) +
                      B().ClassWithId(-2, -1).F32(0).F32(0).F32(0).F32(1)),
       "playerPosition: expected a record of class 'Tankworks.Vector3'"},
      {"vector without z",
       PlayerWith({kName, kCash, kOrders, kPositionMember, kRotationMember},
                  B().Null().I32(1).I32(0).str() +
                      B().Class(-1, kVector, {B::Prim("x", P::Single), B::Prim("y", P::Single)}, 2)
                          .F32(1)
                          .F32(2) +
                      Rotation(-2)),
       "Tankworks.Vector3 could not be rebuilt from its members: member 'z' is missing"},
      {"vector of doubles",
       PlayerWith({kName, kCash, kOrders, kPositionMember, kRotationMember},
                  B().Null().I32(1).I32(0).str() +
                      B().Class(-1, kVector,
                                {B::Prim("x", P::Double), B::Prim("y", P::Single),
                                 B::Prim("z", P::Single)},
                                2)
                          .I32(0)
                          .I32(0)
                          .F32(2)
                          .F32(3) +
                      Rotation(-2)),
       "member 'x' is not of the expected type"},
      {"name that is a record",
       PlayerWith({{"playerName", nrbf::BinaryType::Object},
                   kCash,
                   kOrders,
                   kPositionMember,
                   kRotationMember},
                  Vector(-3, 0, 0, 0).str() + B().I32(1).I32(0).str() + Vector(-1, 1, 2, 3) +
                      Rotation(-2)),
       "playerName: expected a text, found a record of class 'Tankworks.Vector3'"},
      {"same class name, other library",
       B().Header(1)
               .Library(2, kLibrary)
               .Library(3, "Other")
               .Class(1, kPlayer, {kName, kCash, kOrders, kPositionMember, kRotationMember}, 3)
               .str() +
           B().Null().I32(1).I32(0).str() + Vector(-1, 1, 2, 3) + Rotation(-2) + B().End(),
       "(library 'Tankworks'), found a record of class 'Tankworks.PlayerData' (library 'Other')"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(TestFormatter().Deserialize<PlayerRecord>(c.bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
}

// A part list with the given count and array slots (elements 4 and 5 follow).
std::string ListWith(std::int32_t count, std::int32_t capacity, const B& slots) {
  // The root list points to array 3, whose slots point to records 4 and 5 further on, so the
  // references run forward. The capacity is only the length written in the array record: the slots
  // argument must fill exactly that many places. Record 5 borrows its member layout from record 4,
  // which therefore has to come first.
  return B().Header(1)
             .Library(2, kLibrary)
             .Class(1, kPartList,
                    {B::Cls("_items", kPartArray, 2), B::Prim("_size", P::Int32),
                     B::Prim("_version", P::Int32)},
                    2)
             .Ref(3)
             .I32(count)
             .I32(0)
             .ClassArray(3, capacity, kPart, 2)
             .str() +
         slots.str() +
         B().Class(4, kPart,
                   {B::Prim("currentTaskIndex", P::Int32), B::Prim("isRepaired", P::Boolean)}, 2)
             .I32(1)
             .Bool(true)
             .ClassWithId(5, 4)
             .I32(2)
             .Bool(false)
             .End()
             .str();
}

// The count and the array length are stored separately and can disagree. With a count of 1 and two
// filled slots, loading must fail and not silently drop the second element. In the null case the
// slots are 4, null, 5 with a count of 2, so element 1 is the one reported. Reference 6 names a
// record that ListWith never writes.
TEST(NrbfBinding, ListCountMustMatchItsElements) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"count past the slots", ListWith(3, 2, B().Ref(4).Ref(5)),
       "list count 3 does not fit its array of 2"},
      {"negative count", ListWith(-1, 2, B().Ref(4).Ref(5)), "list count -1"},
      {"null inside the count", ListWith(2, 3, B().Ref(4).Null().Ref(5)), "list element 1 is null"},
      {"element past the count", ListWith(1, 2, B().Ref(4).Ref(5)),
       "list array holds an element past the list count"},
      {"element that is not in the stream", ListWith(1, 1, B().Ref(6)), "does not hold"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(TestFormatter().Deserialize<PartProgressList>(c.bytes, &error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
  // The same builder with a matching count loads, so the failures above come from the count and
  // slots and not from the rest of the stream.
  std::string error;
  auto ok =
      TestFormatter().Deserialize<PartProgressList>(ListWith(2, 2, B().Ref(4).Ref(5)), &error);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(*ok, (PartProgressList{{1, true}, {2, false}}));
}

// A minimal stored type with a single text. Its stored name and field name must match the strings
// SharedTextList writes, or the load would fail on the binding before reaching the budget.
struct NamedPart {
  std::string name;
  static constexpr std::string_view kStoredName = "Test.NamedPart";
  static constexpr auto StoredFields() { return std::tuple{nrbf::Field{"name", &NamedPart::name}}; }
};

// Elements that all reference one text: `count` copies of `length` bytes.
std::string SharedTextList(int count, std::size_t length) {
  // Elements take the ids from 10 upwards, clear of the list (1), the library (2), the array (3)
  // and the text (4). Record 10 is written whatever the count, so the count must be at least 1.
  B b;
  b.Header(1)
      .Library(2, kLibrary)
      .Class(1, "Tankworks.List`1[[Test.NamedPart]]",
             {B::Cls("_items", "Test.NamedPart[]", 2), B::Prim("_size", P::Int32),
              B::Prim("_version", P::Int32)},
             2)
      .Ref(3)
      .I32(count)
      .I32(0)
      .ClassArray(3, count, "Test.NamedPart", 2);
  for (int i = 0; i < count; ++i) b.Ref(10 + i);
  // The first element carries the text itself, and the later ones hold a five-byte reference to
  // it. The stream therefore grows by little per element, while the loaded data grows by the full
  // length.
  b.Class(10, "Test.NamedPart", {B::Text("name")}, 2).String(4, std::string(length, 'n'));
  for (int i = 1; i < count; ++i) b.ClassWithId(10 + i, 10).Ref(4);
  return b.End().str();
}

TEST(NrbfBinding, SharedTextsLoadWithinABudget) {
  std::string error;
  // Sharing as such is allowed: three elements get ten characters each. The larger list would need
  // 200 times 100,000, or 20 million characters, from a stream of little more than 100 KB.
  auto few = TestFormatter().Deserialize<std::vector<NamedPart>>(SharedTextList(3, 10), &error);
  ASSERT_TRUE(few) << error;
  ASSERT_EQ(few->size(), 3u);
  EXPECT_EQ((*few)[2].name, std::string(10, 'n'));

  // 100 KB referenced 200 times would expand 200-fold.
  EXPECT_FALSE(
      TestFormatter().Deserialize<std::vector<NamedPart>>(SharedTextList(200, 100000), &error));
  EXPECT_NE(error.find("expands to more data than it can hold"), std::string::npos) << error;
}

// Children are held by value, so one node record referenced twice becomes two separate subtrees in
// memory.
struct TreeNode {
  std::vector<TreeNode> children;
  static constexpr std::string_view kStoredName = "Test.TreeNode";
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"children", &TreeNode::children}};
  }
};

// Each level's list holds the next node twice: 2^levels paths through `levels` nodes.
std::string DoublingChain(int levels) {
  // Level i uses three ids: node 100 + 3i, its list 101 + 3i and its array 102 + 3i. Level 1 is
  // therefore 103, 104 and 105.
  const std::string list = "Tankworks.List`1[[Test.TreeNode]]";
  B b;
  b.Header(100).Library(2, kLibrary);
  for (int i = 0; i <= levels; ++i) {
    std::int32_t node = 100 + 3 * i, listId = node + 1, array = node + 2;
    // Level 0 describes the node and list layouts in full, and later levels refer back to records
    // 100 and 101.
    if (i == 0) {
      b.Class(node, "Test.TreeNode", {B::Cls("children", list, 2)}, 2);
    } else {
      b.ClassWithId(node, 100);
    }
    b.Ref(listId);
    if (i == 0) {
      b.Class(listId, list,
              {B::Cls("_items", "Test.TreeNode[]", 2), B::Prim("_size", P::Int32),
               B::Prim("_version", P::Int32)},
              2);
    } else {
      b.ClassWithId(listId, 101);
    }
    bool last = i == levels;
    // The last level has an empty list, which ends the chain.
    b.Ref(array).I32(last ? 0 : 2).I32(0).ClassArray(array, last ? 0 : 2, "Test.TreeNode", 2);
    // Both slots name the node of the next level, which is where the doubling comes from.
    if (!last) b.Ref(node + 3).Ref(node + 3);
  }
  return b.End().str();
}

TEST(NrbfBinding, SharedSubtreesCannotExplode) {
  std::string error;
  nrbf::BinaryFormatter f = TestFormatter();
  // Raised well past what 60 levels need, so the deep chain below meets the expansion budget and
  // not the depth limit.
  f.limits().maxDepth = 200;
  auto small = f.Deserialize<TreeNode>(DoublingChain(3), &error);
  ASSERT_TRUE(small) << error;
  ASSERT_EQ(small->children.size(), 2u);
  // Three steps down any path of a three-level chain reaches the last node, whose list is empty.
  EXPECT_EQ(small->children[1].children[0].children[1].children.size(), 0u);

  // 61 node records, but 2^60 paths to expand.
  EXPECT_FALSE(f.Deserialize<TreeNode>(DoublingChain(60), &error));
  EXPECT_NE(error.find("expands to more data than it can hold"), std::string::npos) << error;

  // The default limits apply here. Twenty levels are only 21 nodes deep, so passing 32 shows that
  // the records between nodes count towards the depth too.
  EXPECT_FALSE(TestFormatter().Deserialize<TreeNode>(DoublingChain(20), &error));
  EXPECT_NE(error.find("records nested deeper than 32"), std::string::npos) << error;
}

TEST(NrbfBinding, TypeWithoutSurrogateFailsToEncodeAndDecode) {
  // Built with just the library name and no surrogates registered, unlike what TestFormatter
  // returns, so the same player stream that serves other tests cannot be loaded.
  nrbf::BinaryFormatter bare{"Tankworks"};
  std::string error;
  EXPECT_FALSE(bare.Serialize(PlayerRecord{}, &error));
  EXPECT_NE(error.find("no surrogate is registered"), std::string::npos) << error;
  EXPECT_FALSE(bare.Deserialize<PlayerRecord>(nrbf_streams::Player(), &error));
  EXPECT_NE(error.find("no surrogate is registered"), std::string::npos) << error;
}

}  // namespace
