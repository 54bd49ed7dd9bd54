#pragma once

// Part of nrbf/BinaryFormatter.h, which includes it once the formatter is complete.

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nrbf/Document.h"
#include "nrbf/StoredFields.h"
#include "nrbf/Surrogate.h"
#include "nrbf/Value.h"

namespace nrbf::detail {

// Turns the objects of a document into C++ values, checking every recorded name and type.
class DocumentDecoder {
 public:
  // `budget` bounds the bytes of output: objects that a stream references many times would
  // otherwise be copied once per reference.
  DocumentDecoder(const BinaryFormatter& formatter, const Document& doc, std::size_t budget)
      : formatter_(formatter), doc_(doc), budget_(budget) {}

  const std::string& error() const { return error_; }

  // The root as a T: checks the recorded type first.
  template <class T>
  bool DecodeRoot(T& out) {
    Value root = Value::Object(doc_.root());
    if constexpr (std::same_as<T, std::string>) {
      if (doc_.kind(doc_.root()) != ObjectKind::String) {
        return Fail("the root is " + Describe(root) + ", not a text");
      }
    }
    return Decode(root, out, 0);
  }

  template <class T>
  bool Decode(Value v, T& out, std::uint32_t depth) {
    if (depth > formatter_.limits().maxDepth) return TooDeep();
    if (!Charge(sizeof(T))) return false;
    if constexpr (PrimitiveValue<T>) {
      if (v.kind() != Value::Kind::Primitive || v.primitive() != PrimitiveOf<T>::value) {
        return WrongPrimitive(PrimitiveOf<T>::value, v);
      }
      out = v.As<T>();
      return true;
    } else if constexpr (std::same_as<T, std::string>) {
      return DecodeText(v, out);
    } else if constexpr (TextValue<T>) {
      if (v.isNull()) {
        out.reset();
        return true;
      }
      return DecodeText(v, out.emplace());
    } else if constexpr (StoredList<T>) {
      return DecodeList(v, out, depth);
    } else if constexpr (StoredRecord<T>) {
      return DecodeRecord(v, out, depth, std::make_index_sequence<kFieldCount<T>>{});
    } else {
      return DecodeSurrogated(v, out);
    }
  }

 private:
  bool Fail(std::string what);
  bool TooDeep();
  bool WrongPrimitive(PrimitiveType expected, Value found);
  bool Charge(std::size_t bytes) {
    if (bytes > budget_) return Fail("the stream expands to more data than it can hold");
    budget_ -= bytes;
    return true;
  }
  std::string Describe(Value v) const;

  bool DecodeText(Value v, std::string& out);

  // `v` as a class object of the named class. Names that outlive the decoder (a record's
  // kStoredName, a surrogate's registration, the formatter's library) are checked once per class
  // description, since a list's elements share theirs.
  bool ClassObject(Value v, std::string_view name, std::string_view library, std::uint32_t& object,
                   bool lastingNames = true);

  // Member index of each of `names` in the class of `object`; every member must be one of them.
  // `names` has static storage: its address identifies the requested type.
  bool MapMembers(std::uint32_t object, std::span<const std::string_view> names,
                  const std::uint32_t*& map);

  template <class T, std::size_t... I>
  bool DecodeRecord(Value v, T& out, std::uint32_t depth, std::index_sequence<I...>) {
    std::uint32_t object = 0;
    if (!ClassObject(v, T::kStoredName, formatter_.libraryName(), object)) return false;
    constexpr auto fields = T::StoredFields();
    static constexpr std::array<std::string_view, sizeof...(I)> names{std::get<I>(fields).name...};
    const std::uint32_t* map = nullptr;
    if (!MapMembers(object, names, map)) return false;
    Document::MemberView members = doc_.members(object);
    bool ok = true;
    ((ok = ok && DecodeMember(object, members[map[I]], names[I], out.*(std::get<I>(fields).member),
                              depth)),
     ...);
    return ok;
  }

  template <class M>
  bool DecodeMember(std::uint32_t object, Value value, std::string_view name, M& member,
                    std::uint32_t depth) {
    if (Decode(value, member, depth + 1)) return true;
    return InMember(object, name);
  }
  // Prefixes the error with the class and member it happened in.
  bool InMember(std::uint32_t object, std::string_view name);

  template <class T>
  bool DecodeList(Value v, T& out, std::uint32_t depth) {
    using E = typename T::value_type;
    std::uint32_t array = 0;
    std::int32_t count = 0;
    if (!ListArray(v, E::kStoredName, array, count)) return false;
    if (!Charge(sizeof(E) * static_cast<std::size_t>(count))) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      if (!Decode(doc_.slot(array, static_cast<std::uint32_t>(i)), out.emplace_back(), depth + 1)) {
        return InListElement(i);
      }
    }
    return true;
  }
  // The element array and count of the list object `v`, checked against each other.
  bool ListArray(Value v, std::string_view elementName, std::uint32_t& array, std::int32_t& count);
  bool InListElement(std::int32_t index);

  template <class T>
  bool DecodeSurrogated(Value v, T& out) {
    const SurrogateSelector::Entry* entry = nullptr;
    SerializationInfo members;
    if (!SurrogateMembers(v, typeid(T), entry, members)) return false;
    std::any made = entry->surrogate->SetObjectData(std::any(T{}), members, StreamingContext{},
                                                    formatter_.surrogateSelector());
    const T* value = std::any_cast<T>(&made);
    if (!value) return NotRebuilt(*entry, members);
    out = *value;
    return true;
  }
  // The surrogate of `type` and the members of `v` for it.
  bool SurrogateMembers(Value v, std::type_index type, const SurrogateSelector::Entry*& entry,
                        SerializationInfo& members);
  bool NotRebuilt(const SurrogateSelector::Entry& entry, const SerializationInfo& members);

  const BinaryFormatter& formatter_;
  const Document& doc_;
  std::size_t budget_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> maps_;
  std::uint32_t lastMapInfo_ = kNone;
  const std::string_view* lastMapNames_ = nullptr;
  const std::uint32_t* lastMap_ = nullptr;
  std::uint32_t checkedInfo_ = kNone;
  std::string_view checkedName_;
  std::string_view checkedLibrary_;
  std::string error_;
};

}  // namespace nrbf::detail
