/*
 * Builds a binary stream by appending one record or value per call to a single string, so the
 * order of calls is the order of bytes. Each call returns the builder for chaining, and the record
 * calls are put together from the small writers for bytes, integers and text. Nothing checks ids,
 * counts or sequence, which lets tests form streams that a reader must refuse; for a valid one,
 * the caller has to keep these consistent. The names at the end are shared by the tests so that
 * streams and expectations agree.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "nrbf/Format.h"

// Assembles streams record by record, for golden bytes and for streams that no writer of ours
// produces (other arrangements, damaged or hostile content).
class NrbfBytes {
 public:
  // The type decides which other fields are written: primitive for Primitive, className and
  // library for Class, neither for String or Object. The views do not own their text, so it must
  // live until Class has run.
  struct Member {
    std::string_view name;
    nrbf::BinaryType type;
    nrbf::PrimitiveType primitive = nrbf::PrimitiveType::None;
    std::string_view className = {};
    std::int32_t library = 0;
  };
  static Member Prim(std::string_view name, nrbf::PrimitiveType p) {
    return {name, nrbf::BinaryType::Primitive, p};
  }
  static Member Text(std::string_view name) { return {name, nrbf::BinaryType::String}; }
  static Member Cls(std::string_view name, std::string_view className, std::int32_t library) {
    return {name, nrbf::BinaryType::Class, nrbf::PrimitiveType::None, className, library};
  }

  NrbfBytes& U8(std::uint8_t v) {
    data_.push_back(static_cast<char>(v));
    return *this;
  }
  NrbfBytes& Rec(nrbf::RecordType t) { return U8(static_cast<std::uint8_t>(t)); }
  NrbfBytes& I32(std::int32_t v) {
    // Goes through unsigned so the shifts work on the plain bit pattern. The low byte comes first:
    // 1 gives 01 00 00 00 and -1 gives four FF bytes.
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(u >> (8 * i)));
    return *this;
  }
  NrbfBytes& F32(float f) {
    std::uint32_t u;
    // Copies the bits without converting the value, so 1.0f is written as 00 00 80 3F.
    std::memcpy(&u, &f, 4);
    return I32(static_cast<std::int32_t>(u));
  }
  NrbfBytes& Bool(bool b) { return U8(b ? 1 : 0); }
  NrbfBytes& Str(std::string_view s) {
    auto n = static_cast<std::uint32_t>(s.size());
    // The length goes out seven bits at a time, lowest first, with the high bit set while more
    // follow: 300 becomes AC 02. The loop runs at least once, so an empty text still writes its
    // zero length.
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      U8(n ? (b | 0x80) : b);
    } while (n);
    data_.append(s);
    return *this;
  }

  NrbfBytes& Header(std::int32_t rootId) {
    // The root id must be that of the record to be loaded, which need not be 1.
    return Rec(nrbf::RecordType::SerializedStreamHeader).I32(rootId).I32(-1).I32(1).I32(0);
  }
  NrbfBytes& Library(std::int32_t id, std::string_view name) {
    return Rec(nrbf::RecordType::BinaryLibrary).I32(id).Str(name);
  }
  // ClassWithMembersAndTypes, or SystemClassWithMembersAndTypes when library is 0; values follow.
  NrbfBytes& Class(std::int32_t id, std::string_view name, std::initializer_list<Member> members,
                   std::int32_t library) {
    Rec(library ? nrbf::RecordType::ClassWithMembersAndTypes
                : nrbf::RecordType::SystemClassWithMembersAndTypes);
    I32(id).Str(name).I32(static_cast<std::int32_t>(members.size()));
    // Names, type bytes and type details form three separate runs, so these loops cannot be
    // merged. A text followed by an Int32 gives two names, two type bytes and a single detail
    // byte.
    for (const Member& m : members) Str(m.name);
    for (const Member& m : members) U8(static_cast<std::uint8_t>(m.type));
    for (const Member& m : members) {
      if (m.type == nrbf::BinaryType::Primitive) U8(static_cast<std::uint8_t>(m.primitive));
      if (m.type == nrbf::BinaryType::Class) Str(m.className).I32(m.library);
    }
    // Written only for the record type that has a library field; an extra id would be read as the
    // first member value.
    if (library) I32(library);
    return *this;
  }
  // The metadata id must name a class record earlier in the stream, whose member layout this one
  // reuses; its own values follow.
  NrbfBytes& ClassWithId(std::int32_t id, std::int32_t metadataId) {
    return Rec(nrbf::RecordType::ClassWithId).I32(id).I32(metadataId);
  }
  NrbfBytes& String(std::int32_t id, std::string_view text) {
    return Rec(nrbf::RecordType::BinaryObjectString).I32(id).Str(text);
  }
  NrbfBytes& Ref(std::int32_t id) { return Rec(nrbf::RecordType::MemberReference).I32(id); }
  NrbfBytes& Null() { return Rec(nrbf::RecordType::ObjectNull); }
  // One record stands for a run of n nulls, with the count in a single byte; Nulls takes a
  // four-byte count for longer runs.
  NrbfBytes& Nulls256(std::uint8_t n) { return Rec(nrbf::RecordType::ObjectNullMultiple256).U8(n); }
  NrbfBytes& Nulls(std::int32_t n) { return Rec(nrbf::RecordType::ObjectNullMultiple).I32(n); }
  // A single-dimension BinaryArray of Class elements; elements follow.
  NrbfBytes& ClassArray(std::int32_t id, std::int32_t length, std::string_view elementClass,
                        std::int32_t library) {
    // After the id come the kind of array (0, single), the number of dimensions and the one
    // length.
    Rec(nrbf::RecordType::BinaryArray).I32(id).U8(0).I32(1).I32(length);
    return U8(static_cast<std::uint8_t>(nrbf::BinaryType::Class)).Str(elementClass).I32(library);
  }
  NrbfBytes& ObjectArray(std::int32_t id, std::int32_t length) {
    return Rec(nrbf::RecordType::ArraySingleObject).I32(id).I32(length);
  }
  NrbfBytes& End() { return Rec(nrbf::RecordType::MessageEnd); }
  // Appends bytes assembled elsewhere.
  NrbfBytes& Raw(const NrbfBytes& more) {
    data_ += more.data_;
    return *this;
  }

  const std::string& str() const { return data_; }

 private:
  std::string data_;
};

// The result is a plain string, so a sum can be continued with more builders. There is no overload
// for a builder followed by a string; call str() on the builder there.
inline std::string operator+(const NrbfBytes& a, const NrbfBytes& b) {
  return a.str() + b.str();
}
inline std::string operator+(const std::string& a, const NrbfBytes& b) {
  return a + b.str();
}

// Names the game records in its streams.
namespace nrbf_names {
inline constexpr std::string_view kLibrary = "Tankworks";
inline constexpr std::string_view kPart = "Tankworks.SaveableTankProperties";
// This name and the list name below both contain the text of kPart, so the three must change
// together.
inline constexpr std::string_view kPartArray = "Tankworks.SaveableTankProperties[]";
inline constexpr std::string_view kPartList =
    "Tankworks.List`1[[Tankworks.SaveableTankProperties]]";
inline constexpr std::string_view kPlayer = "Tankworks.PlayerData";
inline constexpr std::string_view kVector = "Tankworks.Vector3";
inline constexpr std::string_view kRotation = "Tankworks.Quaternion";
}  // namespace nrbf_names
