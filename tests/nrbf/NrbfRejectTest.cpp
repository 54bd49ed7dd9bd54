// Foreign, damaged and hostile streams: each fails with a message naming the broken rule, and
// nothing crashes, hangs or allocates beyond the input's size.
#include <gtest/gtest.h>

#include <functional>

#include "nrbf/NrbfBytes.h"
#include "nrbf/NrbfStreams.h"
#include "nrbf/Reader.h"
#include "nrbf/TestRecords.h"

namespace {

using B = NrbfBytes;
using P = nrbf::PrimitiveType;
using R = nrbf::RecordType;
using namespace nrbf_names;

// The start of a part list up to its array record's elements.
B ListUpToElements(std::int32_t length) {
  // The list claims one used element whatever the array length. The builder comes back open: the
  // caller adds records for the `length` slots, then the records they refer to, then End.
  return B()
      .Header(1)
      .Library(2, kLibrary)
      .Class(1, kPartList,
             {B::Cls("_items", kPartArray, 2), B::Prim("_size", P::Int32),
              B::Prim("_version", P::Int32)},
             2)
      .Ref(3)
      .I32(1)
      .I32(1)
      .ClassArray(3, length, kPart, 2);
}

// Carries its own member names and types, so it can stand anywhere after library 2 is declared,
// and a later ClassWithId may borrow from it.
B Part(std::int32_t id) {
  return B()
      .Class(id, kPart, {B::Prim("currentTaskIndex", P::Int32), B::Prim("isRepaired", P::Boolean)},
             2)
      .I32(1)
      .Bool(true);
}

// A root record of class "Holder" with the given members, whose values follow.
B Holder(std::initializer_list<B::Member> members) {
  // The tests using it expect a complaint about a member's value although no shape here is called
  // "Holder", so that check must come before the class name matters.
  return B().Header(1).Library(2, kLibrary).Class(1, "Holder", members, 2);
}

// Only a part of the message is matched, so wording around it may change freely, but the numbers
// and names quoted in a case are fixed.
struct RejectCase {
  const char* name;
  std::function<std::string()> bytes;
  const char* message;  // part of the error
};

// The instantiated tests run under the suite name Streams/NrbfRejects, so the plain NrbfRejects
// tests further down do not clash with them.
class NrbfRejects : public ::testing::TestWithParam<RejectCase> {};

// Both halves matter: a refusal for another reason would mean that the case no longer reaches the
// rule it is meant for.
TEST_P(NrbfRejects, StreamFailsWithReason) {
  std::string error;
  auto list = TestFormatter().Deserialize<PartProgressList>(GetParam().bytes(), &error);
  EXPECT_FALSE(list);
  EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Several streams stop right after the offending record, with no MessageEnd. They get their
// expected message only if the reader refuses at that point instead of reading on and reporting a
// short stream.
INSTANTIATE_TEST_SUITE_P(
    Streams, NrbfRejects,
    ::testing::Values(
        RejectCase{"Empty", [] { return std::string(); }, "ends inside the header"},
        RejectCase{"ZipFile", [] { return std::string("PK\x03\x04rest", 8); },
                   "not an object stream"},
        RejectCase{
            "Version2",
            [] { return B().Rec(R::SerializedStreamHeader).I32(1).I32(-1).I32(2).I32(0).str(); },
            "unsupported format version 2.0"},
        RejectCase{"BytesAfterEnd", [] { return nrbf_streams::PartList() + "x"; },
                   "1 bytes follow MessageEnd"},
        RejectCase{"NoRootObject", [] { return B().Header(4).String(1, "a").End().str(); },
                   "root object id 4 is not in the stream"},
        RejectCase{"DuplicateId",
                   [] { return B().Header(1).String(1, "a").String(1, "b").End().str(); },
                   "object id 1 used twice"},
        RejectCase{"ZeroId", [] { return B().Header(1).String(0, "a").End().str(); },
                   "object id 0"},
        RejectCase{"DanglingReference", [] { return ListUpToElements(1) + B().Ref(9).End(); },
                   "reference to object id 9, which the stream does not hold"},
        RejectCase{"UndeclaredLibrary",
                   [] { return B().Header(1).Class(1, kPart, {}, 5).End().str(); },
                   "library id 5 is not declared"},
        RejectCase{"LibraryTwice",
                   [] { return B().Header(1).Library(2, "a").Library(2, "b").End().str(); },
                   "library id 2 declared twice"},
        RejectCase{"MetadataFromNowhere",
                   [] { return ListUpToElements(1) + B().Ref(4).ClassWithId(4, 8).End(); },
                   "ClassWithId refers to object id 8"},
        RejectCase{"MetadataDefinedLater",
                   [] {
                     // References may point forward, but borrowed metadata may not: without the
                     // member types of object 5, the bytes after ClassWithId cannot be split into
                     // values. Part(5) does follow, so the case differs from an id that is missing
                     // altogether.
                     return ListUpToElements(2) +
                            B().Ref(4).Ref(5).ClassWithId(4, 5).I32(1).Bool(true) + Part(5).End();
                   },
                   "ClassWithId refers to object id 5"},
        RejectCase{"HugeMemberCount",
                   [] {
                     // Written record by record so that the count can be false. No member names
                     // follow, so the count has to be checked against the bytes left before
                     // anything is sized by it.
                     return B()
                         .Header(1)
                         .Library(2, kLibrary)
                         .Rec(R::ClassWithMembersAndTypes)
                         .I32(1)
                         .Str(kPart)
                         .I32(0x7FFFFFFF)
                         .str();
                   },
                   "member count 2147483647 does not fit"},
        RejectCase{"HugeString",
                   [] {
                     // Each prefix byte gives seven bits, low group first, and its high bit says
                     // that another follows. FF FF FF 7F is thus a well-formed 268435455, and the
                     // refusal must come from comparing it with the 0 bytes left.
                     return B()
                         .Header(1)
                         .Rec(R::BinaryObjectString)
                         .I32(1)
                         .U8(0xFF)
                         .U8(0xFF)
                         .U8(0xFF)
                         .U8(0x7F)
                         .str();
                   },
                   "does not fit the 0 bytes left"},
        RejectCase{"SixByteLength",
                   [] {
                     // Five groups of seven bits already cover a 32-bit length. Here the fifth
                     // byte still has its high bit set and asks for a sixth, so the prefix must be
                     // refused whatever value it would add up to.
                     return B()
                         .Header(1)
                         .Rec(R::BinaryObjectString)
                         .I32(1)
                         .U8(0x80)
                         .U8(0x80)
                         .U8(0x80)
                         .U8(0x80)
                         .U8(0x80)
                         .U8(0x01)
                         .str();
                   },
                   "length prefix out of range"},
        RejectCase{"NegativeArrayLength", [] { return ListUpToElements(-1).End().str(); },
                   "negative array length -1"},
        RejectCase{"NullRunPastArrayEnd",
                   [] { return ListUpToElements(4) + B().Ref(4).Nulls256(4) + Part(4).End(); },
                   "run of 4 nulls passes the end of an array of 4"},
        RejectCase{"NullRunInMember",
                   [] {
                     // A run of one stands for the same single null as ObjectNull, yet it is
                     // refused, because a run counts array slots and a member has none.
                     return B()
                         .Header(1)
                         .Library(2, kLibrary)
                         .Class(1, kPartList,
                                {B::Cls("_items", kPartArray, 2), B::Prim("_size", P::Int32),
                                 B::Prim("_version", P::Int32)},
                                2)
                         .Nulls256(1)
                         .I32(0)
                         .I32(0)
                         .End()
                         .str();
                   },
                   "null run outside an array"},
        RejectCase{"BooleanTwo",
                   [] {
                     // Spelled out instead of using Part(4), because the boolean has to be a raw
                     // byte of 2.
                     return ListUpToElements(1) + B().Ref(4)
                                                      .Class(4, kPart,
                                                             {B::Prim("currentTaskIndex", P::Int32),
                                                              B::Prim("isRepaired", P::Boolean)},
                                                             2)
                                                      .I32(1)
                                                      .U8(2)
                                                      .End();
                   },
                   "boolean value 2 is neither 0 nor 1"},
        RejectCase{"ListContainsItself", [] { return ListUpToElements(1) + B().Ref(1).End(); },
                   "reference cycle through object id 1"},
        RejectCase{"StringMemberReferencesArray",
                   [] {
                     // The member's declared type can be checked only after record 3 has been
                     // read, since the reference comes first. The message therefore adds the
                     // object id that led to the array.
                     return B()
                         .Header(1)
                         .Library(2, kLibrary)
                         .Class(1, kPlayer, {B::Text("playerName")}, 2)
                         .Ref(3)
                         .ObjectArray(3, 0)
                         .End()
                         .str();
                   },
                   "an array of objects where a String value is declared (reference to object "
                   "id 3)"},
        // A class record where a text is declared, in every arrangement, is refused the same way.
        RejectCase{"ClassInlineWhereStringDeclared",
                   [] {
                     // The record sits directly in the member's place, so the message carries no
                     // reference suffix.
                     return Holder({B::Text("name")}) +
                            B().Class(-3, kVector, {B::Prim("x", P::Single)}, 2).F32(1).End();
                   },
                   "a class record where a String value is declared"},
        RejectCase{"ClassByReferenceWhereStringDeclared",
                   [] {
                     // The same class record moved behind a forward reference; the refusal is the
                     // same but now names object 3.
                     return Holder({B::Text("name")}) +
                            B().Ref(3).Class(3, kVector, {B::Prim("x", P::Single)}, 2).F32(1).End();
                   },
                   "a class record where a String value is declared (reference to object id 3)"},
        RejectCase{"ClassWithIdWhereStringDeclared",
                   [] {
                     // The first member is valid and is there to supply the metadata of -3. The
                     // second borrows it through ClassWithId, which must count as a class record
                     // just as the full form does.
                     return Holder({B::Cls("v", kVector, 2), B::Text("name")}) +
                            B().Class(-3, kVector, {B::Prim("x", P::Single)}, 2)
                                .F32(1)
                                .ClassWithId(-4, -3)
                                .F32(2)
                                .End();
                   },
                   "a class record where a String value is declared"},
        RejectCase{"ClassWithIdByReferenceWhereStringDeclared",
                   [] {
                     // Joins the two previous arrangements: borrowed metadata and a forward
                     // reference. The valid first member must not hide the error in the second.
                     return Holder({B::Cls("v", kVector, 2), B::Text("name")}) +
                            B().Class(-3, kVector, {B::Prim("x", P::Single)}, 2)
                                .F32(1)
                                .Ref(4)
                                .ClassWithId(4, -3)
                                .F32(2)
                                .End();
                   },
                   "a class record where a String value is declared (reference to object id 4)"},
        RejectCase{"ObjectsWhereStringArrayDeclared",
                   [] {
                     // The only element is a string, but that does not help: the declared type is
                     // checked against the kind of array record, not against what the array holds.
                     return Holder({{"names", nrbf::BinaryType::StringArray}}) +
                            B().Ref(3).ObjectArray(3, 1).Ref(4).String(4, "a").End();
                   },
                   "an array of objects where a StringArray value is declared (reference to "
                   "object id 3)"},
        RejectCase{"StringWhereClassDeclared",
                   [] { return ListUpToElements(1) + B().String(4, "x").End(); },
                   "a string where a Class value is declared"},
        RejectCase{"MethodCall", [] { return B().Header(1).Rec(R::MethodCall).str(); },
                   "unexpected MethodCall record"},
        RejectCase{"UntypedClass",
                   [] { return B().Header(1).Rec(R::ClassWithMembers).I32(1).str(); },
                   "class records without member types are not supported"},
        RejectCase{
            "PrimitiveArray",
            [] {
              // The array has length 0, so the record kind is refused even when there are no
              // elements to read.
              return B().Header(1).Rec(R::ArraySinglePrimitive).I32(1).I32(0).U8(8).End().str();
            },
            "primitive arrays are not supported"},
        RejectCase{"RankTwo",
                   [] { return B().Header(1).Rec(R::BinaryArray).I32(1).U8(0).I32(2).str(); },
                   "array of rank 2"},
        RejectCase{"JaggedArray",
                   [] { return B().Header(1).Rec(R::BinaryArray).I32(1).U8(1).I32(1).str(); },
                   "array kind 1 is not supported"},
        RejectCase{"ArrayInlineInMember",
                   [] {
                     // The same array would be accepted behind a reference, as in the layouts that
                     // load. Here it stands in the place of the _items value itself.
                     return B()
                         .Header(1)
                         .Library(2, kLibrary)
                         .Class(1, kPartList,
                                {B::Cls("_items", kPartArray, 2), B::Prim("_size", P::Int32),
                                 B::Prim("_version", P::Int32)},
                                2)
                         .ObjectArray(3, 0)
                         .I32(0)
                         .I32(0)
                         .End()
                         .str();
                   },
                   "array written inline in a member"},
        RejectCase{"CharMember",
                   [] {
                     // The stream ends where the value of `c` would start, so the type code has to
                     // be refused while the member types are read.
                     return B()
                         .Header(1)
                         .Library(2, kLibrary)
                         .Class(1, kPart, {B::Prim("c", P::Char)}, 2)
                         .str();
                   },
                   "primitive type code 3 (Char) is not supported"},
        RejectCase{"UnknownBinaryType",
                   [] {
                     // Assembled by hand to place an undefined code after the member name. The
                     // code decides how the rest of the record is read, so reading cannot go on
                     // past it.
                     return B()
                         .Header(1)
                         .Library(2, kLibrary)
                         .Rec(R::ClassWithMembersAndTypes)
                         .I32(1)
                         .Str(kPart)
                         .I32(1)
                         .Str("a")
                         .U8(9)
                         .str();
                   },
                   "binary type code 9 is not defined"},
        RejectCase{"NestingTooDeep",
                   [] {
                     // Each pass opens a class whose only member is filled by the class of the
                     // next pass, so the depth grows by one each time. 40 passes go beyond the
                     // limit of 32, and the null fills the innermost member.
                     B b;
                     b.Header(1).Library(2, kLibrary);
                     for (int i = 0; i < 40; ++i) {
                       b.Class(i + 1, kPart, {{"next", nrbf::BinaryType::Object}}, 2);
                     }
                     return b.Null().End().str();
                   },
                   "records nested deeper than 32"}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the reader directly because the limits are an argument of Read. Only one limit is changed
// at a time, so the other keeps its default and cannot cause the refusal.
TEST(NrbfRejects, LimitsOnObjectsAndBytes) {
  std::string error;
  nrbf::ReaderLimits few;
  // The list, its array and the two parts (ids 1, 3, 4 and 5) are four objects, one more than
  // allowed.
  few.maxObjects = 3;
  EXPECT_FALSE(nrbf::Reader::Read(nrbf_streams::PartList(), &error, few));
  EXPECT_NE(error.find("more than 3 objects"), std::string::npos) << error;

  nrbf::ReaderLimits small;
  // The header record alone takes 17 bytes, one for its type and four INT32 values, so any
  // complete stream is over this limit.
  small.maxBytes = 16;
  EXPECT_FALSE(nrbf::Reader::Read(nrbf_streams::PartList(), &error, small));
  EXPECT_NE(error.find("over the limit of 16"), std::string::npos) << error;
}

// A huge declared capacity costs nothing: null runs are kept as runs.
TEST(NrbfRejects, HugeNullRunIsCheap) {
  // One reference and 0x7FFFFFFE nulls fill the 0x7FFFFFFF slots exactly, so the stream is valid
  // and must load its single record. Expanding the run into slots would need gigabytes.
  std::string bytes = ListUpToElements(0x7FFFFFFF) + B().Ref(4).Nulls(0x7FFFFFFE) + Part(4).End();
  std::string error;
  auto list = TestFormatter().Deserialize<PartProgressList>(bytes, &error);
  ASSERT_TRUE(list) << error;
  EXPECT_EQ(*list, (PartProgressList{{1, true}}));
}

// Cuts each stream at every length from 0 to one byte short of the whole. The longest cut lacks
// only MessageEnd and must be refused too.
TEST(NrbfRejects, EveryTruncationFailsCleanly) {
  nrbf::BinaryFormatter f = TestFormatter();
  const std::string streams[] = {nrbf_streams::PartList(), nrbf_streams::Player(),
                                 nrbf_streams::Text(std::string(200, 't'))};
  for (const std::string& full : streams) {
    for (std::size_t n = 0; n < full.size(); ++n) {
      std::string error;
      std::string cut = full.substr(0, n);
      // Each cut is tried as all three shapes, including those the full stream does not hold, so a
      // mismatch of shape must not turn a short stream into a success.
      EXPECT_FALSE(f.Deserialize<PartProgressList>(cut, &error)) << n;
      EXPECT_FALSE(f.Deserialize<PlayerRecord>(cut, &error)) << n;
      EXPECT_FALSE(f.Deserialize<std::string>(cut, &error)) << n;
      EXPECT_FALSE(error.empty()) << "prefix of " << n << " bytes";
    }
  }
}

}  // namespace
