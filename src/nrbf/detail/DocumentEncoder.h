/*
 * Turns a C++ value into document objects, choosing the encoding from its type at compile time.
 * Encode is the entry point: primitives become plain values, texts become string objects, and
 * lists, records and surrogated types become class objects. Records and lists call back into each
 * other through their members and elements, building nested objects as they go. A false result
 * means error() holds the first failure and the document may be partly filled.
 */
#pragma once

// Part of nrbf/BinaryFormatter.h, which includes it once the formatter is complete.

#include <any>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nrbf/Document.h"
#include "nrbf/StoredFields.h"
#include "nrbf/Surrogate.h"
#include "nrbf/Value.h"

namespace nrbf::detail {

// Builds the document of a value, for Writer and for the tests that compare the two writers.
class DocumentEncoder {
 public:
  // Both are held by reference and must outlive the encoder.
  DocumentEncoder(const BinaryFormatter& formatter, Document& doc)
      : formatter_(formatter), doc_(doc) {}

  const std::string& error() const { return error_; }

  template <class T>
  bool Encode(const T& v, Value& out) {
    if constexpr (PrimitiveValue<T>) {
      out = Value::Of(v);
      return true;
    } else if constexpr (std::same_as<T, std::string>) {
      out = Value::Object(doc_.AddString(v));
      return true;
    } else if constexpr (TextValue<T>) {
      // An empty optional becomes null while an empty text is still a string object, so the
      // decoder can tell them apart.
      out = v ? Value::Object(doc_.AddString(*v)) : Value::Null();
      return true;
    } else if constexpr (StoredList<T>) {
      return EncodeList(v, out);
    } else if constexpr (StoredRecord<T>) {
      return EncodeRecord(v, out);
    } else {
      // Without this, such a type would compile into the surrogate branch and fail only at run
      // time, when no surrogate is found.
      static_assert(!std::is_arithmetic_v<T>, "arithmetic type without a primitive of its own");
      return EncodeSurrogated(v, out);
    }
  }

 private:
  std::uint32_t Library(std::string_view name);
  std::uint32_t OwnLibrary();
  bool Fail(std::string what);
  // The class description already made for a record or list type (a handful per document).
  const std::uint32_t* KnownInfo(std::type_index type) const;
  const SurrogateSelector::Entry* Surrogate(std::type_index type);
  std::string ListTypeName(std::string_view elementName) const;

  // Member type of a field of type T. Names are kept in `names` until the class is added.
  template <class T>
  bool Declared(TypeInfo& out, std::deque<std::string>& names) {
    if constexpr (PrimitiveValue<T>) {
      out = TypeInfo::Primitive(PrimitiveOf<T>::value);
    } else if constexpr (TextValue<T>) {
      out = TypeInfo::String();
    } else if constexpr (StoredList<T>) {
      // A deque does not move its elements on push_back, so names declared for earlier fields stay
      // valid while later ones are added.
      names.push_back(ListTypeName(T::value_type::kStoredName));
      out = TypeInfo::Class(names.back(), OwnLibrary());
    } else if constexpr (StoredRecord<T>) {
      // Only the class name is needed, so the description does not descend into the field's own
      // members. A record holding a list of its own type therefore does not recurse here.
      out = TypeInfo::Class(T::kStoredName, OwnLibrary());
    } else {
      // A missing surrogate already fails here, before an object of the holding record is added.
      const SurrogateSelector::Entry* entry = Surrogate(typeid(T));
      if (!entry) return false;
      out = TypeInfo::Class(entry->name.typeName, Library(entry->name.libraryName));
    }
    return true;
  }

  // Builds the description from the type alone, in StoredFields order, once per type. EncodeRecord
  // numbers its members in the same order, so the two must stay in step.
  template <class T>
  bool RecordInfo(std::uint32_t& info) {
    if (const std::uint32_t* known = KnownInfo(typeid(T))) {
      info = *known;
      return true;
    }
    std::deque<std::string> names;
    std::vector<MemberInfo> members;
    // Once a field fails, the && skips the remaining ones and the description is not added.
    bool ok = true;
    std::apply(
        [&](const auto&... field) {
          ((ok =
                ok && AddMemberInfo<std::remove_cvref_t<decltype(std::declval<T>().*field.member)>>(
                          field.name, members, names)),
           ...);
        },
        T::StoredFields());
    if (!ok) return false;
    info = AddRecordInfo(typeid(T), T::kStoredName, members);
    return true;
  }
  std::uint32_t AddRecordInfo(std::type_index type, std::string_view name,
                              std::span<const MemberInfo> members);

  template <class M>
  bool AddMemberInfo(std::string_view name, std::vector<MemberInfo>& members,
                     std::deque<std::string>& names) {
    TypeInfo t;
    if (!Declared<M>(t, names)) return false;
    members.push_back({name, t});
    return true;
  }

  // Adds the object first and then fills its members, so nested objects are added after their
  // holder. The fold runs left to right, which makes index follow the StoredFields order. The
  // value in out is set even on failure, so callers must check the result.
  template <class T>
  bool EncodeRecord(const T& v, Value& out) {
    std::uint32_t info = 0;
    if (!RecordInfo<T>(info)) return false;
    std::uint32_t object = doc_.AddClass(info, false);
    std::uint32_t index = 0;
    bool ok = true;
    std::apply(
        [&](const auto&... field) {
          ((ok = ok && EncodeMember(object, index++, v.*field.member)), ...);
        },
        T::StoredFields());
    out = Value::Object(object);
    return ok;
  }

  // The member is set only after its value has been encoded, so a failed one is not written.
  template <class M>
  bool EncodeMember(std::uint32_t object, std::uint32_t index, const M& member) {
    Value v;
    if (!Encode(member, v)) return false;
    doc_.SetMember(object, index, v);
    return true;
  }

  template <class T>
  bool EncodeList(const T& list, Value& out) {
    using E = typename T::value_type;
    // Keeps the count within an Int32 and lets AddList double its capacity without overflow.
    if (list.size() > (std::size_t{1} << 30)) return Fail("list too long for a stream");
    std::vector<Value> slots;
    // The extra place is for the null run that AddList may append, so that it need not reallocate.
    slots.reserve(list.size() + 1);
    for (const E& e : list) {
      Value v;
      // Elements are encoded as records and so are not null, which ListArray requires of the slots
      // below the count.
      if (!EncodeRecord(e, v)) return false;
      slots.push_back(v);
    }
    out = AddList(typeid(T), E::kStoredName, std::move(slots));
    return true;
  }
  // The list object over the element values in `slots`.
  Value AddList(std::type_index type, std::string_view elementName, std::vector<Value> slots);

  // The surrogate receives a copy of the value in a std::any and fills members, which
  // AddSurrogated then turns into an object. T must therefore be copyable.
  template <class T>
  bool EncodeSurrogated(const T& v, Value& out) {
    const SurrogateSelector::Entry* entry = Surrogate(typeid(T));
    if (!entry) return false;
    SerializationInfo members;
    entry->surrogate->GetObjectData(std::any(v), members, StreamingContext{});
    return AddSurrogated(typeid(T), *entry, members, out);
  }
  bool AddSurrogated(std::type_index type, const SurrogateSelector::Entry& entry,
                     const SerializationInfo& members, Value& out);
  std::uint32_t SurrogateInfo(std::type_index type, const SurrogateSelector::Entry& entry,
                              const SerializationInfo& members);

  const BinaryFormatter& formatter_;
  Document& doc_;
  // Holds record and list types together, searched in order by KnownInfo.
  std::vector<std::pair<std::type_index, std::uint32_t>> infos_;
  // A multimap because one type may have several descriptions with different members.
  std::unordered_multimap<std::type_index, std::uint32_t> surrogateInfos_;
  std::string error_;
};

}  // namespace nrbf::detail
