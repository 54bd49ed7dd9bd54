#pragma once

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game/persistence/nrbf/Document.h"
#include "game/persistence/nrbf/Reader.h"
#include "game/persistence/nrbf/StoredFields.h"
#include "game/persistence/nrbf/Surrogate.h"
#include "game/persistence/nrbf/Writer.h"

namespace nrbf {

// Writes C++ values as object streams and reads them back, checking the recorded type.
//
// Recorded names: a stored record type R is the class R::kStoredName in this formatter's library;
// a std::vector<R> is the class `<library>.List`1[[<R::kStoredName>]]` in the same library, with
// the members `_items` (Class `<R::kStoredName>[]`: an array whose length is the list's capacity,
// slots past the count null), `_size` and `_version` (Int32); surrogated types carry the name
// they were registered under. The capacity and modification counter are those of a list built by
// appending the elements one by one (capacity 0, then 4, doubling).
//
// Reading maps members by name, so member order is free, but every field must be present with
// its exact primitive type and no member may be left over.
class BinaryFormatter {
 public:
  explicit BinaryFormatter(std::string libraryName) : libraryName_(std::move(libraryName)) {}

  void SetSurrogateSelector(std::shared_ptr<const SurrogateSelector> selector) {
    selector_ = std::move(selector);
  }
  const SurrogateSelector* surrogateSelector() const { return selector_.get(); }
  const std::string& libraryName() const { return libraryName_; }
  ReaderLimits& limits() { return limits_; }
  const ReaderLimits& limits() const { return limits_; }

  template <class T>
  std::string ListTypeName() const {
    return libraryName_ + ".List`1[[" + std::string(T::value_type::kStoredName) + "]]";
  }

  // The document of `value`, or nothing (with `error`) when a type in it has no mapping.
  template <class T>
  std::optional<Document> ToDocument(const T& value, std::string* error = nullptr) const;
  // The root of `doc` as a T. Nothing when the root is null (and `error` is left empty) or when
  // it does not make a T (and `error` says why).
  template <class T>
  std::optional<T> FromDocument(const Document& doc, std::size_t inputBytes,
                                std::string* error = nullptr) const;

  template <class T>
  std::optional<std::string> Serialize(const T& value, std::string* error = nullptr) const {
    std::optional<Document> doc = ToDocument(value, error);
    if (!doc) return std::nullopt;
    return Writer::Write(*doc);
  }
  template <class T>
  std::optional<T> Deserialize(std::string bytes, std::string* error = nullptr) const {
    std::size_t size = bytes.size();
    std::optional<Document> doc = Reader::Read(std::move(bytes), error, limits_);
    if (!doc) return std::nullopt;
    return FromDocument<T>(*doc, size, error);
  }

 private:
  std::string libraryName_;
  std::shared_ptr<const SurrogateSelector> selector_;
  ReaderLimits limits_;
};

namespace detail {

template <class T>
constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(T::StoredFields())>;

class DocumentEncoder {
 public:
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
    } else if constexpr (StoredList<T>) {
      return EncodeList(v, out);
    } else if constexpr (StoredRecord<T>) {
      return EncodeRecord(v, out);
    } else {
      static_assert(!std::is_arithmetic_v<T>, "arithmetic type without a primitive of its own");
      return EncodeSurrogated(v, out);
    }
  }

 private:
  std::uint32_t Library(std::string_view name) {
    for (std::uint32_t i = 0; i < doc_.libraryCount(); ++i) {
      if (doc_.libraryName(i) == name) return i;
    }
    return doc_.AddLibrary(name);
  }
  bool Fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
  }
  // The class description already made for a record or list type (a handful per document).
  const std::uint32_t* KnownInfo(const std::type_info& type) const {
    for (const auto& [t, info] : infos_) {
      if (t == type) return &info;
    }
    return nullptr;
  }

  // Member type of a field of type T. Names are kept in `names` until the class is added.
  template <class T>
  bool Declared(TypeInfo& out, std::deque<std::string>& names) {
    if constexpr (PrimitiveValue<T>) {
      out = TypeInfo::Primitive(PrimitiveOf<T>::value);
    } else if constexpr (std::same_as<T, std::string>) {
      out = TypeInfo::String();
    } else if constexpr (StoredList<T>) {
      names.push_back(formatter_.ListTypeName<T>());
      out = TypeInfo::Class(names.back(), Library(formatter_.libraryName()));
    } else if constexpr (StoredRecord<T>) {
      out = TypeInfo::Class(T::kStoredName, Library(formatter_.libraryName()));
    } else {
      const SurrogateSelector::Entry* entry = Surrogate<T>();
      if (!entry) return false;
      out = TypeInfo::Class(entry->name.typeName, Library(entry->name.libraryName));
    }
    return true;
  }

  template <class T>
  const SurrogateSelector::Entry* Surrogate() {
    const SurrogateSelector* selector = formatter_.surrogateSelector();
    const SurrogateSelector::Entry* entry =
        selector ? selector->GetSurrogate(std::type_index(typeid(T))) : nullptr;
    if (!entry) Fail(std::string("no surrogate is registered for ") + typeid(T).name());
    return entry;
  }

  template <class T>
  bool RecordInfo(std::uint32_t& info) {
    if (const std::uint32_t* known = KnownInfo(typeid(T))) {
      info = *known;
      return true;
    }
    std::deque<std::string> names;
    std::vector<MemberInfo> members;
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
    info = doc_.AddClassInfo(T::kStoredName, Library(formatter_.libraryName()), members);
    infos_.emplace_back(std::type_index(typeid(T)), info);
    return true;
  }

  template <class M>
  bool AddMemberInfo(std::string_view name, std::vector<MemberInfo>& members,
                     std::deque<std::string>& names) {
    TypeInfo t;
    if (!Declared<M>(t, names)) return false;
    members.push_back({name, t});
    return true;
  }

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
    if (list.size() > (std::size_t{1} << 30)) return Fail("list too long for a stream");
    std::vector<Value> slots;
    slots.reserve(list.size() + 1);
    for (const E& e : list) {
      Value v;
      if (!EncodeRecord(e, v)) return false;
      slots.push_back(v);
    }
    std::uint32_t count = static_cast<std::uint32_t>(list.size());
    std::uint32_t capacity = 0;
    if (count > 0) {
      capacity = 4;
      while (capacity < count) capacity *= 2;
    }
    if (capacity > count) slots.push_back(Value::NullRun(capacity - count));
    std::uint32_t library = Library(formatter_.libraryName());
    std::string arrayName = std::string(E::kStoredName) + "[]";
    std::uint32_t array = doc_.AddArray(TypeInfo::Class(E::kStoredName, library), slots);

    std::uint32_t info = 0;
    if (const std::uint32_t* known = KnownInfo(typeid(T))) {
      info = *known;
    } else {
      const MemberInfo members[] = {
          {"_items", TypeInfo::Class(arrayName, library)},
          {"_size", TypeInfo::Primitive(PrimitiveType::Int32)},
          {"_version", TypeInfo::Primitive(PrimitiveType::Int32)},
      };
      info = doc_.AddClassInfo(formatter_.ListTypeName<T>(), library, members);
      infos_.emplace_back(std::type_index(typeid(T)), info);
    }
    std::uint32_t object = doc_.AddClass(info, false);
    doc_.SetMember(object, 0, Value::Object(array));
    doc_.SetMember(object, 1, Value::Of(static_cast<std::int32_t>(count)));
    doc_.SetMember(object, 2, Value::Of(static_cast<std::int32_t>(count)));
    out = Value::Object(object);
    return true;
  }

  template <class T>
  bool EncodeSurrogated(const T& v, Value& out) {
    const SurrogateSelector::Entry* entry = Surrogate<T>();
    if (!entry) return false;
    SerializationInfo members;
    entry->surrogate->GetObjectData(std::any(v), members, StreamingContext{});
    std::uint32_t info = SurrogateInfo(std::type_index(typeid(T)), *entry, members);
    std::uint32_t object = doc_.AddClass(info, true);
    for (std::uint32_t i = 0; i < members.memberCount(); ++i) {
      if (members.memberValue(i).kind() != Value::Kind::Primitive) {
        return Fail(entry->name.typeName + ": surrogate members must be primitives");
      }
      doc_.SetMember(object, i, members.memberValue(i));
    }
    out = Value::Object(object);
    return true;
  }

  std::uint32_t SurrogateInfo(std::type_index type, const SurrogateSelector::Entry& entry,
                              const SerializationInfo& members) {
    auto [first, last] = surrogateInfos_.equal_range(type);
    for (auto it = first; it != last; ++it) {
      std::uint32_t info = it->second;
      if (doc_.memberCount(info) != members.memberCount()) continue;
      bool same = true;
      for (std::uint32_t i = 0; same && i < members.memberCount(); ++i) {
        same = doc_.memberName(info, i) == members.memberName(i) &&
               doc_.memberType(info, i).primitive == members.memberValue(i).primitive();
      }
      if (same) return info;
    }
    std::vector<MemberInfo> infos;
    for (std::uint32_t i = 0; i < members.memberCount(); ++i) {
      infos.push_back(
          {members.memberName(i), TypeInfo::Primitive(members.memberValue(i).primitive())});
    }
    std::uint32_t info =
        doc_.AddClassInfo(entry.name.typeName, Library(entry.name.libraryName), infos);
    surrogateInfos_.emplace(type, info);
    return info;
  }

  const BinaryFormatter& formatter_;
  Document& doc_;
  std::vector<std::pair<std::type_index, std::uint32_t>> infos_;
  std::unordered_multimap<std::type_index, std::uint32_t> surrogateInfos_;
  std::string error_;
};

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
    if (depth > formatter_.limits().maxDepth) {
      return Fail("records nested deeper than " + std::to_string(formatter_.limits().maxDepth));
    }
    if (!Charge(sizeof(T))) return false;
    if constexpr (PrimitiveValue<T>) {
      if (v.kind() != Value::Kind::Primitive || v.primitive() != PrimitiveOf<T>::value) {
        return Fail(std::string("expected ") + PrimitiveTypeName(PrimitiveOf<T>::value) +
                    ", found " + Describe(v));
      }
      out = v.As<T>();
      return true;
    } else if constexpr (std::same_as<T, std::string>) {
      if (v.isNull()) {
        out.clear();
        return true;
      }
      if (v.kind() != Value::Kind::Object || doc_.kind(v.object()) != ObjectKind::String) {
        return Fail("expected a text, found " + Describe(v));
      }
      std::string_view text = doc_.text(v.object());
      if (!Charge(text.size())) return false;
      out.assign(text);
      return true;
    } else if constexpr (StoredList<T>) {
      return DecodeList(v, out, depth);
    } else if constexpr (StoredRecord<T>) {
      return DecodeRecord(v, out, depth, std::make_index_sequence<kFieldCount<T>>{});
    } else {
      return DecodeSurrogated(v, out);
    }
  }

 private:
  bool Fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
  }
  bool Charge(std::size_t bytes) {
    if (bytes > budget_) return Fail("the stream expands to more data than it can hold");
    budget_ -= bytes;
    return true;
  }

  std::string Describe(Value v) const {
    switch (v.kind()) {
      case Value::Kind::Null:
      case Value::Kind::NullRun:
        return "null";
      case Value::Kind::Primitive:
        return std::string("a ") + PrimitiveTypeName(v.primitive());
      case Value::Kind::Object:
        break;
    }
    switch (doc_.kind(v.object())) {
      case ObjectKind::String:
        return "a text";
      case ObjectKind::Array:
        return "an array";
      case ObjectKind::Class:
        break;
    }
    std::uint32_t info = doc_.classInfo(v.object());
    std::uint32_t library = doc_.classLibrary(info);
    return "a record of class '" + std::string(doc_.className(info)) + "' (library '" +
           (library == kNone ? std::string() : std::string(doc_.libraryName(library))) + "')";
  }

  // `v` as a class object of the named class.
  bool ClassObject(Value v, std::string_view name, std::string_view library,
                   std::uint32_t& object) {
    if (v.kind() == Value::Kind::Object && doc_.kind(v.object()) == ObjectKind::Class) {
      std::uint32_t info = doc_.classInfo(v.object());
      std::uint32_t lib = doc_.classLibrary(info);
      if (doc_.className(info) == name && lib != kNone && doc_.libraryName(lib) == library) {
        object = v.object();
        return true;
      }
    }
    return Fail("expected a record of class '" + std::string(name) + "' (library '" +
                std::string(library) + "'), found " + Describe(v));
  }

  // Member index of each of `names` in the class of `object`; every member must be one of them.
  // `names` has static storage: its address identifies the requested type.
  template <std::size_t N>
  bool MapMembers(std::uint32_t object, const std::array<std::string_view, N>& names,
                  const std::uint32_t*& map) {
    std::uint32_t info = doc_.classInfo(object);
    if (info == lastMapInfo_ && names.data() == lastMapNames_) {
      map = lastMap_;
      return true;
    }
    auto it = maps_.find(info);
    if (it == maps_.end()) {
      std::string_view className = doc_.className(info);
      if (doc_.memberCount(info) != N) {
        return Fail("class '" + std::string(className) + "' has " +
                    std::to_string(doc_.memberCount(info)) + " members, expected " +
                    std::to_string(N));
      }
      std::vector<std::uint32_t> indexes(N);
      for (std::size_t i = 0; i < N; ++i) {
        std::optional<std::uint32_t> m = doc_.FindMember(info, names[i]);
        if (!m) {
          return Fail("class '" + std::string(className) + "' has no member '" +
                      std::string(names[i]) + "'");
        }
        indexes[i] = *m;
      }
      it = maps_.emplace(info, std::move(indexes)).first;
    }
    map = it->second.data();
    lastMapInfo_ = info;
    lastMapNames_ = names.data();
    lastMap_ = map;
    return true;
  }

  template <class T, std::size_t... I>
  bool DecodeRecord(Value v, T& out, std::uint32_t depth, std::index_sequence<I...>) {
    std::uint32_t object = 0;
    if (!ClassObject(v, T::kStoredName, formatter_.libraryName(), object)) return false;
    constexpr auto fields = T::StoredFields();
    static constexpr std::array<std::string_view, sizeof...(I)> names{std::get<I>(fields).name...};
    const std::uint32_t* map = nullptr;
    if (!MapMembers(object, names, map)) return false;
    bool ok = true;
    ((ok = ok && DecodeMember(object, map[I], names[I], out.*(std::get<I>(fields).member), depth)),
     ...);
    return ok;
  }

  template <class M>
  bool DecodeMember(std::uint32_t object, std::uint32_t index, std::string_view name, M& member,
                    std::uint32_t depth) {
    if (Decode(doc_.member(object, index), member, depth + 1)) return true;
    std::string_view className = doc_.className(doc_.classInfo(object));
    error_ = std::string(className) + "." + std::string(name) + ": " + error_;
    return false;
  }

  template <class T>
  bool DecodeList(Value v, T& out, std::uint32_t depth) {
    using E = typename T::value_type;
    std::uint32_t object = 0;
    if (!ClassObject(v, formatter_.ListTypeName<T>(), formatter_.libraryName(), object)) {
      return false;
    }
    static constexpr std::array<std::string_view, 3> names{"_items", "_size", "_version"};
    const std::uint32_t* map = nullptr;
    if (!MapMembers(object, names, map)) return false;
    Value items = doc_.member(object, map[0]);
    Value size = doc_.member(object, map[1]);
    Value version = doc_.member(object, map[2]);
    for (Value count : {size, version}) {
      if (count.kind() != Value::Kind::Primitive || count.primitive() != PrimitiveType::Int32) {
        return Fail("list count or version is " + Describe(count) + ", not an Int32");
      }
    }
    if (items.kind() != Value::Kind::Object || doc_.kind(items.object()) != ObjectKind::Array) {
      return Fail("list items are " + Describe(items) + ", not an array");
    }
    std::uint32_t array = items.object();
    std::int32_t count = size.As<std::int32_t>();
    std::uint32_t slots = doc_.slotCount(array);
    if (count < 0 || static_cast<std::uint32_t>(count) > slots) {
      return Fail("list count " + std::to_string(count) + " does not fit its array of " +
                  std::to_string(doc_.arrayLength(array)));
    }
    for (std::uint32_t i = 0; i < slots; ++i) {
      bool present = doc_.slot(array, i).kind() == Value::Kind::Object;
      if (present != (i < static_cast<std::uint32_t>(count))) {
        return Fail(present ? "list array holds an element past the list count"
                            : "list element " + std::to_string(i) + " is null");
      }
    }
    if (!Charge(sizeof(E) * static_cast<std::size_t>(count))) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      if (!Decode(doc_.slot(array, static_cast<std::uint32_t>(i)), out.emplace_back(), depth + 1)) {
        error_ = "list element " + std::to_string(i) + ": " + error_;
        return false;
      }
    }
    return true;
  }

  template <class T>
  bool DecodeSurrogated(Value v, T& out) {
    const SurrogateSelector* selector = formatter_.surrogateSelector();
    const SurrogateSelector::Entry* entry =
        selector ? selector->GetSurrogate(std::type_index(typeid(T))) : nullptr;
    if (!entry) return Fail(std::string("no surrogate is registered for ") + typeid(T).name());
    std::uint32_t object = 0;
    if (!ClassObject(v, entry->name.typeName, entry->name.libraryName, object)) return false;
    std::uint32_t info = doc_.classInfo(object);
    SerializationInfo members;
    for (std::uint32_t i = 0; i < doc_.memberCount(info); ++i) {
      Value m = doc_.member(object, i);
      if (m.kind() != Value::Kind::Primitive) {
        return Fail(entry->name.typeName + " member '" + std::string(doc_.memberName(info, i)) +
                    "' is " + Describe(m) + ", not a primitive");
      }
      members.AddValue(doc_.memberName(info, i), m);
    }
    std::any made =
        entry->surrogate->SetObjectData(std::any(T{}), members, StreamingContext{}, selector);
    const T* value = std::any_cast<T>(&made);
    if (!value) {
      return Fail(entry->name.typeName + " could not be rebuilt from its members" +
                  (members.error().empty() ? std::string() : ": " + members.error()));
    }
    out = *value;
    return true;
  }

  const BinaryFormatter& formatter_;
  const Document& doc_;
  std::size_t budget_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> maps_;
  std::uint32_t lastMapInfo_ = kNone;
  const std::string_view* lastMapNames_ = nullptr;
  const std::uint32_t* lastMap_ = nullptr;
  std::string error_;
};

}  // namespace detail

template <class T>
std::optional<Document> BinaryFormatter::ToDocument(const T& value, std::string* error) const {
  static_assert(!PrimitiveValue<T>, "a stream's root is a record, a list or a text");
  Document doc;
  detail::DocumentEncoder encoder(*this, doc);
  Value root;
  if (!encoder.Encode(value, root)) {
    if (error) *error = encoder.error();
    return std::nullopt;
  }
  doc.SetRoot(root.object());
  return doc;
}

template <class T>
std::optional<T> BinaryFormatter::FromDocument(const Document& doc, std::size_t inputBytes,
                                               std::string* error) const {
  static_assert(!PrimitiveValue<T>, "a stream's root is a record, a list or a text");
  if (error) error->clear();
  if (doc.root() == kNone) return std::nullopt;
  detail::DocumentDecoder decoder(*this, doc, 4 * inputBytes + (std::size_t{1} << 20));
  T value{};
  if (!decoder.DecodeRoot(value)) {
    if (error) *error = decoder.error();
    return std::nullopt;
  }
  return value;
}

}  // namespace nrbf
