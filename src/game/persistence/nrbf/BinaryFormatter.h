/*
 * Turns C++ records, lists, texts and surrogated values into object streams and back, choosing at
 * compile time how each type is handled. Saving has two paths: one encoder fills a Document, the
 * other writes bytes straight from the value, and the two must agree on names, member order and
 * list capacity. Loading parses the bytes into a Document, then a decoder walks it from the root
 * against the requested type. Encoders and decoders are created per call and hold that call's
 * caches, ids and first error.
 */
#pragma once

#include <algorithm>
#include <any>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

  // Without a selector, a type that is not a primitive, text, list or record fails with an error
  // that names it, both when saving and when loading.
  void SetSurrogateSelector(std::shared_ptr<const SurrogateSelector> selector) {
    selector_ = std::move(selector);
  }
  const SurrogateSelector* surrogateSelector() const { return selector_.get(); }
  const std::string& libraryName() const { return libraryName_; }
  ReaderLimits& limits() { return limits_; }
  const ReaderLimits& limits() const { return limits_; }

  // With library "Game" and an element stored as "Item" this gives "Game.List`1[[Item]]". Both
  // encoders and the decoder take the name from here, so a change to it also decides which
  // existing streams can still be read.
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
  // The stream of `value`: the bytes Writer::Write(*ToDocument(value)) gives, written straight from
  // the value (saving is on the main thread, in the pause and quit notifications).
  std::optional<std::string> Serialize(const T& value, std::string* error = nullptr) const;
  template <class T>
  std::optional<T> Deserialize(std::string bytes, std::string* error = nullptr) const {
    // The size has to be taken before the bytes are moved into the reader, because FromDocument
    // derives its output budget from it.
    std::size_t size = bytes.size();
    std::optional<Document> doc = Reader::Read(std::move(bytes), error, limits_);
    if (!doc) return std::nullopt;
    return FromDocument<T>(*doc, size, error);
  }

 private:
  std::string libraryName_;
  std::shared_ptr<const SurrogateSelector> selector_;
  // Used twice on loading: the reader gets the whole set, and the decoder applies maxDepth to its
  // own recursion.
  ReaderLimits limits_;
};

namespace detail {

// Evaluated at compile time from the tuple that StoredFields() returns, so the member count
// follows the field list without a separate constant.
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
      // Stops the build for a number type that has no stream primitive; otherwise it would fall
      // through to the surrogate lookup and fail only at run time.
      static_assert(!std::is_arithmetic_v<T>, "arithmetic type without a primitive of its own");
      return EncodeSurrogated(v, out);
    }
  }

 private:
  // Returns the index of an existing library with the same name before adding one, so records that
  // share a library also share its entry.
  std::uint32_t Library(std::string_view name) {
    for (std::uint32_t i = 0; i < doc_.libraryCount(); ++i) {
      if (doc_.libraryName(i) == name) return i;
    }
    return doc_.AddLibrary(name);
  }
  // Keeps the first message, since later failures are consequences of it. Returning false lets
  // callers write `return Fail(...)`.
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
      // The list name is built on the fly and needs an owner. A deque does not move its elements
      // on push_back, so references to earlier names stay valid while further fields are added.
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

  // Finds the entry registered for exactly this C++ type, or records an error and returns null.
  // Callers return false on null without adding a message.
  template <class T>
  const SurrogateSelector::Entry* Surrogate() {
    const SurrogateSelector* selector = formatter_.surrogateSelector();
    const SurrogateSelector::Entry* entry =
        selector ? selector->GetSurrogate(std::type_index(typeid(T))) : nullptr;
    if (!entry) Fail(std::string("no surrogate is registered for ") + typeid(T).name());
    return entry;
  }

  // Makes the class description for T on first use and returns the stored index afterwards.
  // Members are listed in StoredFields() order, and EncodeRecord numbers its values in the same
  // order, so index 2 is the third field in both.
  template <class T>
  bool RecordInfo(std::uint32_t& info) {
    if (const std::uint32_t* known = KnownInfo(typeid(T))) {
      info = *known;
      return true;
    }
    std::deque<std::string> names;
    std::vector<MemberInfo> members;
    bool ok = true;
    // The comma fold runs left to right, and `ok &&` skips the remaining fields after the first
    // failure, so the reported error belongs to the first field that has no mapping.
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
    // Stored only once every field has been declared, so a failed description is not found by a
    // later lookup.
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
    // The object is added before its members are encoded, so it comes ahead of the objects it
    // refers to. The flag is false for records and lists and true for surrogated values.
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
    // The limit of 2^30 elements keeps the count within an Int32. It also lets the doubling below
    // end at 2^30 at the latest, because 4 doubled 28 times is exactly 2^30.
    if (list.size() > (std::size_t{1} << 30)) return Fail("list too long for a stream");
    std::vector<Value> slots;
    // One extra place is reserved for the run of nulls that may follow the elements.
    slots.reserve(list.size() + 1);
    for (const E& e : list) {
      Value v;
      if (!EncodeRecord(e, v)) return false;
      slots.push_back(v);
    }
    std::uint32_t count = static_cast<std::uint32_t>(list.size());
    // Five elements give 4, then 8, so a null run of 3 follows them. Four elements fill their
    // array exactly and get no run, and an empty list has capacity 0.
    // StreamEncoder::WriteListItems repeats this calculation and must stay in step with it.
    std::uint32_t capacity = 0;
    if (count > 0) {
      capacity = 4;
      while (capacity < count) capacity *= 2;
    }
    if (capacity > count) slots.push_back(Value::NullRun(capacity - count));
    std::uint32_t library = Library(formatter_.libraryName());
    // A named local rather than a temporary, so the text still exists when the class description
    // is added further down.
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
    // The version equals the count because each append is taken to raise it by one.
    doc_.SetMember(object, 2, Value::Of(static_cast<std::int32_t>(count)));
    out = Value::Object(object);
    return true;
  }

  // Lets the registered surrogate take the value apart into named members, then stores those as a
  // class object. std::any holds a copy of the value, so T must be copyable.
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

  // A surrogate chooses its members at run time, so one type can need several descriptions. An
  // existing one is reused only if the count, the names and the primitive types agree in the same
  // order; otherwise a new one is added beside it.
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
  // Searched linearly by KnownInfo. Holds record and list types, whose members are fixed by the
  // C++ type, so one index per type is enough.
  std::vector<std::pair<std::type_index, std::uint32_t>> infos_;
  std::unordered_multimap<std::type_index, std::uint32_t> surrogateInfos_;
  std::string error_;
};

// Walks a Document depth first and fills a C++ value, checking class names, members and primitive
// types on the way. It holds references to the formatter and the document, which must outlive it.
// A failed call may leave the output partly filled, so FromDocument returns the value only on
// success.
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
    // Requires a document that has a root; FromDocument returns before this point when there is
    // none.
    Value root = Value::Object(doc_.root());
    if constexpr (std::same_as<T, std::string>) {
      // A text has no class name to compare, so the root kind is checked here to give a message
      // that speaks of the root. For records, lists and surrogated types Decode checks the
      // recorded class itself.
      if (doc_.kind(doc_.root()) != ObjectKind::String) {
        return Fail("the root is " + Describe(root) + ", not a text");
      }
    }
    return Decode(root, out, 0);
  }

  template <class T>
  bool Decode(Value v, T& out, std::uint32_t depth) {
    // The root has depth 0, and each member or list element adds one, so a value at exactly
    // maxDepth is still accepted. This also ends the walk when a list in the stream leads back to
    // a record that contains it.
    if (depth > formatter_.limits().maxDepth) {
      return Fail("records nested deeper than " + std::to_string(formatter_.limits().maxDepth));
    }
    // Charged on each visit rather than once per object, so an object that is referenced ten times
    // costs ten times its size, as its copies do.
    if (!Charge(sizeof(T))) return false;
    if constexpr (PrimitiveValue<T>) {
      // The primitive type has to match exactly and no widening is done: an Int32 in the stream
      // does not fill a 64-bit field.
      if (v.kind() != Value::Kind::Primitive || v.primitive() != PrimitiveOf<T>::value) {
        return Fail(std::string("expected ") + PrimitiveTypeName(PrimitiveOf<T>::value) +
                    ", found " + Describe(v));
      }
      out = v.As<T>();
      return true;
    } else if constexpr (std::same_as<T, std::string>) {
      // A null text becomes an empty string, so the two cannot be told apart after loading. The
      // encoders write an empty string as a text, not as null.
      if (v.isNull()) {
        out.clear();
        return true;
      }
      if (v.kind() != Value::Kind::Object || doc_.kind(v.object()) != ObjectKind::String) {
        return Fail("expected a text, found " + Describe(v));
      }
      std::string_view text = doc_.text(v.object());
      // sizeof(T) covered only the string object; the characters are charged here, before they are
      // copied.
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
  // Keeps the first message. DecodeMember and DecodeList then put their position in front of it as
  // the calls return, giving a path from the outside in, such as "A.b: list element 3: C.d: ...".
  bool Fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
  }
  bool Charge(std::size_t bytes) {
    // Comparing before subtracting keeps the unsigned budget from wrapping below zero.
    if (bytes > budget_) return Fail("the stream expands to more data than it can hold");
    budget_ -= bytes;
    return true;
  }

  // Words for error messages. Object-only calls on the document are reached only for values of
  // kind Object, because the other kinds return in the first switch.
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
  // `v` as a class object of the named class. Names that outlive the decoder (a record's
  // kStoredName, a surrogate's registration, the formatter's library) are checked once per class
  // description, since a list's elements share theirs.
  bool ClassObject(Value v, std::string_view name, std::string_view library, std::uint32_t& object,
                   bool lastingNames = true) {
    if (v.kind() == Value::Kind::Object && doc_.kind(v.object()) == ObjectKind::Class) {
      std::uint32_t info = doc_.classInfo(v.object());
      // Compares addresses and lengths instead of characters, which makes the check cheap for the
      // many elements of a list. It is valid only for names whose storage stays in place; a
      // temporary's address could later hold a different name.
      if (lastingNames && info == checkedInfo_ && name.data() == checkedName_.data() &&
          name.size() == checkedName_.size() && library.data() == checkedLibrary_.data() &&
          library.size() == checkedLibrary_.size()) {
        object = v.object();
        return true;
      }
      std::uint32_t lib = doc_.classLibrary(info);
      // A class recorded without a library is refused here even if its name matches, because kNone
      // is not a library index that can be looked up.
      if (doc_.className(info) == name && lib != kNone && doc_.libraryName(lib) == library) {
        if (lastingNames) {
          checkedInfo_ = info;
          checkedName_ = name;
          checkedLibrary_ = library;
        }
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
    // Consecutive elements of one record type take this path and skip the hash lookup. Decoding a
    // nested record or list replaces the remembered map, and the next element then finds its own
    // in maps_.
    if (info == lastMapInfo_ && names.data() == lastMapNames_) {
      map = lastMap_;
      return true;
    }
    // Keyed by the class description alone, without comparing `names` again. This relies on a
    // stored class name standing for one field list, so two record types must not share a
    // kStoredName.
    auto it = maps_.find(info);
    if (it == maps_.end()) {
      std::string_view className = doc_.className(info);
      // An equal count together with the search for each name below proves that no member is left
      // over, provided the requested names are distinct.
      if (doc_.memberCount(info) != N) {
        return Fail("class '" + std::string(className) + "' has " +
                    std::to_string(doc_.memberCount(info)) + " members, expected " +
                    std::to_string(N));
      }
      std::vector<std::uint32_t> indexes(N);
      // indexes[i] is the position in the stream of the i-th requested name. If a list class was
      // recorded as _size, _version, _items, the map for _items, _size, _version is 2, 0, 1.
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
    // The pointer stays valid while nested records add further maps: unordered_map does not move
    // its elements when it grows, and the vectors are not changed after insertion.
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
    // Static, so each record type has one array with a fixed address. MapMembers uses that address
    // to recognise the type.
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
    // The depth grows here, so nested records and lists are counted, but also plain fields, which
    // sit one level below their record.
    if (Decode(value, member, depth + 1)) return true;
    std::string_view className = doc_.className(doc_.classInfo(object));
    error_ = std::string(className) + "." + std::string(name) + ": " + error_;
    return false;
  }

  // Checks the wrapper record, the count and the whole array before it allocates, then decodes the
  // elements in order.
  template <class T>
  bool DecodeList(Value v, T& out, std::uint32_t depth) {
    using E = typename T::value_type;
    std::uint32_t object = 0;
    // The list name is a temporary that is gone after this call, so `false` keeps its address out
    // of the checked-name cache.
    if (!ClassObject(v, formatter_.ListTypeName<T>(), formatter_.libraryName(), object, false)) {
      return false;
    }
    static constexpr std::array<std::string_view, 3> names{"_items", "_size", "_version"};
    const std::uint32_t* map = nullptr;
    if (!MapMembers(object, names, map)) return false;
    Value items = doc_.member(object, map[0]);
    Value size = doc_.member(object, map[1]);
    Value version = doc_.member(object, map[2]);
    // The version must be an Int32 like the size, but its value is not used.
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
    // The negative case is tested first, because -1 cast to unsigned would be a huge number and
    // the message is meant to show the real count.
    if (count < 0 || static_cast<std::uint32_t>(count) > slots) {
      return Fail("list count " + std::to_string(count) + " does not fit its array of " +
                  std::to_string(doc_.arrayLength(array)));
    }
    // Slots below the count must hold objects and slots from the count on must not. With a count
    // of 5 and 8 slots, 0 to 4 are elements and 5 to 7 are spare.
    for (std::uint32_t i = 0; i < slots; ++i) {
      bool present = doc_.slot(array, i).kind() == Value::Kind::Object;
      if (present != (i < static_cast<std::uint32_t>(count))) {
        return Fail(present ? "list array holds an element past the list count"
                            : "list element " + std::to_string(i) + " is null");
      }
    }
    // Charged ahead of reserve, so the memory is within budget before it is requested. Decode
    // charges each element again when it fills it.
    if (!Charge(sizeof(E) * static_cast<std::size_t>(count))) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      // emplace_back adds a default element and Decode fills it in place. The reserve above keeps
      // that reference valid, since the vector does not have to grow during the loop.
      if (!Decode(doc_.slot(array, static_cast<std::uint32_t>(i)), out.emplace_back(), depth + 1)) {
        error_ = "list element " + std::to_string(i) + ": " + error_;
        return false;
      }
    }
    return true;
  }

  // Gathers the recorded members under their own names and has the surrogate rebuild the value.
  // Only their being primitives is checked here; finding the needed names and types is up to the
  // surrogate.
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
    // The cast gives null for an empty result as well as for one of a different type, so both
    // count as failure.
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
  // Bytes that may still be produced. It only goes down, and Charge fails before it would pass
  // zero.
  std::size_t budget_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> maps_;
  // The last successful MapMembers result. lastMap_ points into a vector owned by maps_, so
  // entries must not be removed while decoding.
  std::uint32_t lastMapInfo_ = kNone;
  const std::string_view* lastMapNames_ = nullptr;
  const std::uint32_t* lastMap_ = nullptr;
  std::uint32_t checkedInfo_ = kNone;
  // Views of the names last confirmed by ClassObject. They are compared by address, so they may
  // refer only to storage that outlives the decoder.
  std::string_view checkedName_;
  std::string_view checkedLibrary_;
  std::string error_;
};

// Writes a value's stream directly, in the layout of Writer (see Writer.h): records breadth first
// from the root, texts and surrogated values inline, one full class record per type and
// ClassWithId after it, each library declared before the first record that names it.
class StreamEncoder {
 public:
  // Ids, caches and the write cursor are not reset between runs, so an encoder is good for one
  // Run. Serialize creates a new one for each call.
  explicit StreamEncoder(const BinaryFormatter& formatter) : formatter_(formatter) {}

  const std::string& error() const { return error_; }

  // Writes the header, then the root, then each queued object until the queue is empty. The queue
  // holds pointers into `root`, which must stay unchanged until this returns. `out` is assigned
  // only on success.
  template <class T>
  bool Run(const T& root, std::string& out) {
    out_.resize(256);
    Byte(RecordType::SerializedStreamHeader);
    // The root's id, which fits because nextId_ starts at 1 and the root takes the first id below.
    Int32(1);
    Int32(-1);
    Int32(1);
    Int32(0);
    std::int32_t id = nextId_++;
    if constexpr (std::same_as<T, std::string>) {
      Text(id, root);
    } else if constexpr (StoredList<T> || StoredRecord<T>) {
      // Queued rather than written at once, so the root passes through the same loop as the
      // objects it refers to.
      pending_.push_back({id, &root, &StreamEncoder::WriteObject<T>});
    } else {
      if (!Surrogated(root, id)) return false;
    }
    // An index is used because writing an object can append to pending_; an iterator would be
    // invalidated when the vector grows.
    for (std::size_t next = 0; next < pending_.size(); ++next) {
      // Copied for the same reason: a reference into pending_ could dangle once the called writer
      // pushes a new entry.
      Pending p = pending_[next];
      if (!(this->*p.write)(p.value, p.id)) return false;
    }
    Byte(RecordType::MessageEnd);
    // Cuts off the spare room, so the result has exactly the bytes that were written.
    out_.resize(used_);
    out = std::move(out_);
    return true;
  }

 private:
  // An object whose id has already been written as a reference but whose record is still to come.
  // `write` must be the instantiation for the type behind `value`, as the void pointer carries no
  // type.
  struct Pending {
    std::int32_t id;
    const void* value;
    bool (StreamEncoder::*write)(const void*, std::int32_t);
  };

  bool Fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
  }

  // Writes go to a cursor in a buffer grown ahead of them: each record or value first makes room
  // for its largest size (Room), then stores its bytes unchecked.
  [[gnu::always_inline]] void Room(std::size_t n) {
    // used_ never exceeds the buffer size, so the subtraction cannot wrap.
    if (out_.size() - used_ < n) Grow(n);
  }
  [[gnu::noinline]] void Grow(std::size_t n) {
    // Doubling keeps the number of copies low, and the second term covers a request larger than
    // that. With 256 bytes, 250 used and 8 needed, the new size is the larger of 512 and 514.
    out_.resize(std::max(out_.size() * 2, used_ + n + 256));
  }
  void Byte(RecordType t) { Byte(static_cast<std::uint8_t>(t)); }
  [[gnu::always_inline]] void Byte(std::uint8_t b) {
    Room(1);
    out_[used_++] = static_cast<char>(b);
  }
  [[gnu::always_inline]] void Int32(std::int32_t v) { Raw(static_cast<std::uint32_t>(v), 4); }
  // Stores 8 bytes, low byte first, but advances by `size` only. Int32(1) writes 01 and seven
  // zeros and moves on by 4; the next write covers the surplus or Run's final resize removes it.
  // This is why Room asks for 8 whatever the size.
  [[gnu::always_inline]] void Raw(std::uint64_t bits, int size) {
    Room(8);
    char* at = out_.data() + used_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &bits, 8);
    } else {
      for (int i = 0; i < 8; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    used_ += static_cast<std::size_t>(size);
  }
  void String(std::string_view s) {
    // The length is written 7 bits at a time, so a 32-bit number needs at most 5 bytes.
    Room(5 + s.size());
    std::uint32_t n = static_cast<std::uint32_t>(s.size());
    // Low group first, with the top bit set while more follow: 300 is 2 * 128 + 44 and becomes AC
    // 02. The do loop makes a length of 0 still write one byte.
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      out_[used_++] = static_cast<char>(b);
    } while (n);
    // An empty view may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!s.empty()) std::memcpy(out_.data() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void Text(std::int32_t id, std::string_view text) {
    Byte(RecordType::BinaryObjectString);
    Int32(id);
    String(text);
  }

  // Writes a library record the first time a name is seen, so it must not be called for a new name
  // in the middle of another record. Callers therefore fetch their ids before the first byte of a
  // class record.
  std::int32_t Library(std::string_view name) {
    for (const auto& [n, id] : libraries_) {
      if (n == name) return id;
    }
    std::int32_t id = nextId_++;
    libraries_.emplace_back(std::string(name), id);
    Byte(RecordType::BinaryLibrary);
    Int32(id);
    String(name);
    return id;
  }
  // The id of the object that carried this type's full class record, or null before the first one.
  // The pointer refers into metadata_ and is invalid after the next insertion.
  std::int32_t* Metadata(const std::type_info& type) {
    for (auto& [t, id] : metadata_) {
      if (t == type) return &id;
    }
    return nullptr;
  }

  template <class T>
  const SurrogateSelector::Entry* Surrogate() {
    const SurrogateSelector* selector = formatter_.surrogateSelector();
    const SurrogateSelector::Entry* entry =
        selector ? selector->GetSurrogate(std::type_index(typeid(T))) : nullptr;
    if (!entry) Fail(std::string("no surrogate is registered for ") + typeid(T).name());
    return entry;
  }

  // The member type of a field of type M: its code, and what follows the codes.
  template <class M>
  BinaryType Code() {
    if constexpr (PrimitiveValue<M>) {
      return BinaryType::Primitive;
    } else if constexpr (std::same_as<M, std::string>) {
      return BinaryType::String;
    } else {
      return BinaryType::Class;
    }
  }
  // Writes what the type code needs after it: a primitive's type, or a class name with its library
  // id. A text needs nothing, so its branch is empty.
  template <class M>
  bool Extra(const std::vector<std::int32_t>& libraries, std::size_t i) {
    if constexpr (PrimitiveValue<M>) {
      Byte(static_cast<std::uint8_t>(PrimitiveOf<M>::value));
    } else if constexpr (std::same_as<M, std::string>) {
    } else if constexpr (StoredList<M>) {
      String(formatter_.ListTypeName<M>());
      Int32(libraries[i]);
    } else if constexpr (StoredRecord<M>) {
      String(M::kStoredName);
      Int32(libraries[i]);
    } else {
      const SurrogateSelector::Entry* entry = Surrogate<M>();
      if (!entry) return false;
      String(entry->name.typeName);
      Int32(libraries[i]);
    }
    return true;
  }
  // Declares the library a field of type M names, if any.
  template <class M>
  bool FieldLibrary(std::vector<std::int32_t>& libraries) {
    if constexpr (PrimitiveValue<M> || std::same_as<M, std::string>) {
      // Types without a library still add a 0, so that libraries[i] keeps matching field i in
      // Extra.
      libraries.push_back(0);
    } else if constexpr (StoredList<M> || StoredRecord<M>) {
      libraries.push_back(Library(formatter_.libraryName()));
    } else {
      const SurrogateSelector::Entry* entry = Surrogate<M>();
      if (!entry) return false;
      libraries.push_back(Library(entry->name.libraryName));
    }
    return true;
  }

  // Gives lists and records one signature, so that both can be stored in Pending. It casts the
  // pointer back to T, the type it was queued with.
  template <class T>
  bool WriteObject(const void* value, std::int32_t id) {
    if constexpr (StoredList<T>) {
      return WriteList(*static_cast<const T*>(value), id);
    } else {
      return WriteRecord(*static_cast<const T*>(value), id);
    }
  }

  // The first object of a type writes the full class record, and later ones write only their id
  // and the id of that first object. Either way the field values follow in StoredFields() order.
  template <class T>
  bool WriteRecord(const T& v, std::int32_t id) {
    constexpr auto fields = T::StoredFields();
    if (std::int32_t* metadata = Metadata(typeid(T))) {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(*metadata);
    } else {
      std::int32_t library = Library(formatter_.libraryName());
      std::vector<std::int32_t> libraries;
      bool ok = true;
      // All libraries are declared before the record starts. Asking for them later, while the
      // member types are being written, would put a library record inside this one.
      std::apply(
          [&](const auto&... f) {
            ((ok = ok && FieldLibrary<std::remove_cvref_t<decltype(v.*f.member)>>(libraries)), ...);
          },
          fields);
      if (!ok) return false;
      metadata_.emplace_back(std::type_index(typeid(T)), id);
      Byte(RecordType::ClassWithMembersAndTypes);
      Int32(id);
      String(T::kStoredName);
      Int32(static_cast<std::int32_t>(kFieldCount<T>));
      // Names, type codes and extra type data are three separate runs over the fields, because the
      // record lists all names first, then all codes, then all extras.
      std::apply([&](const auto&... f) { (String(f.name), ...); }, fields);
      std::apply(
          [&](const auto&... f) {
            (Byte(static_cast<std::uint8_t>(Code<std::remove_cvref_t<decltype(v.*f.member)>>())),
             ...);
          },
          fields);
      std::size_t i = 0;
      std::apply(
          [&](const auto&... f) {
            ((ok = ok && Extra<std::remove_cvref_t<decltype(v.*f.member)>>(libraries, i++)), ...);
          },
          fields);
      if (!ok) return false;
      Int32(library);
    }
    bool ok = true;
    std::apply([&](const auto&... f) { ((ok = ok && Field(v.*f.member)), ...); }, fields);
    return ok;
  }

  // Writes primitives, texts and surrogated values in place. A list or record only gets a
  // reference here and joins the queue, which makes the stream breadth first.
  template <class M>
  bool Field(const M& v) {
    if constexpr (PrimitiveValue<M>) {
      Raw(Value::ToBits(v), PrimitiveSize(PrimitiveOf<M>::value));
      return true;
    } else if constexpr (std::same_as<M, std::string>) {
      // Each text gets an id and a record of its own; equal texts are not shared.
      Text(nextId_++, v);
      return true;
    } else if constexpr (StoredList<M> || StoredRecord<M>) {
      std::int32_t id = nextId_++;
      Byte(RecordType::MemberReference);
      Int32(id);
      pending_.push_back({id, &v, &StreamEncoder::WriteObject<M>});
      return true;
    } else {
      // Nested surrogated values count down from -1, so their ids cannot meet the positive ones
      // given to objects, texts and libraries.
      return Surrogated(v, nextInline_--);
    }
  }

  // Writes a surrogated value at the cursor, either as a whole class record or with a reference to
  // an earlier one of the same shape. A root gets a positive id from Run, a field a negative one
  // from Field.
  template <class T>
  bool Surrogated(const T& v, std::int32_t id) {
    const SurrogateSelector::Entry* entry = Surrogate<T>();
    if (!entry) return false;
    SerializationInfo members;
    entry->surrogate->GetObjectData(std::any(v), members, StreamingContext{});
    // Checked before this value's record is started, because only primitives can be written as raw
    // bits below.
    for (std::size_t i = 0; i < members.memberCount(); ++i) {
      if (members.memberValue(i).kind() != Value::Kind::Primitive) {
        return Fail(entry->name.typeName + ": surrogate members must be primitives");
      }
    }
    // Reuse the description written for this type when the members are the same.
    auto same = [&](const SurrogateShape& shape) {
      if (shape.type != std::type_index(typeid(T)) || shape.names.size() != members.memberCount()) {
        return false;
      }
      for (std::size_t i = 0; i < shape.names.size(); ++i) {
        if (shape.names[i] != members.memberName(i) ||
            shape.types[i] != members.memberValue(i).primitive()) {
          return false;
        }
      }
      return true;
    };
    const SurrogateShape* known = nullptr;
    for (const SurrogateShape& shape : surrogateShapes_) {
      if (same(shape)) known = &shape;
    }
    if (known) {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(known->metadataId);
    } else {
      // For a field, the library was already declared by FieldLibrary and nothing is written here.
      // For a root, this writes the library record ahead of the class record.
      std::int32_t library = Library(entry->name.libraryName);
      // Remembers this value's own id as the description's id, so for a field it is negative, and
      // later ClassWithId records refer to that negative id.
      SurrogateShape shape{std::type_index(typeid(T)), id, {}, {}};
      Byte(RecordType::ClassWithMembersAndTypes);
      Int32(id);
      String(entry->name.typeName);
      Int32(static_cast<std::int32_t>(members.memberCount()));
      for (std::size_t i = 0; i < members.memberCount(); ++i) {
        String(members.memberName(i));
        shape.names.emplace_back(members.memberName(i));
        shape.types.push_back(members.memberValue(i).primitive());
      }
      for (std::size_t i = 0; i < members.memberCount(); ++i) Byte(BinaryType::Primitive);
      for (std::size_t i = 0; i < members.memberCount(); ++i) {
        Byte(static_cast<std::uint8_t>(members.memberValue(i).primitive()));
      }
      Int32(library);
      surrogateShapes_.push_back(std::move(shape));
    }
    for (std::size_t i = 0; i < members.memberCount(); ++i) {
      Value m = members.memberValue(i);
      Raw(m.bits(), PrimitiveSize(m.primitive()));
    }
    return true;
  }
  void Byte(BinaryType t) { Byte(static_cast<std::uint8_t>(t)); }

  // Writes the list object itself: its class, a reference to its array, the size and the version.
  // The array is queued under its own id and written by WriteListItems from the same list.
  template <class T>
  bool WriteList(const T& list, std::int32_t id) {
    using E = typename T::value_type;
    if (list.size() > (std::size_t{1} << 30)) return Fail("list too long for a stream");
    // Called even when the class is already known, in which case the library is known too and
    // nothing is written.
    std::int32_t library = Library(formatter_.libraryName());
    if (std::int32_t* metadata = Metadata(typeid(T))) {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(*metadata);
    } else {
      metadata_.emplace_back(std::type_index(typeid(T)), id);
      Byte(RecordType::ClassWithMembersAndTypes);
      Int32(id);
      String(formatter_.ListTypeName<T>());
      Int32(3);
      String("_items");
      String("_size");
      String("_version");
      Byte(BinaryType::Class);
      Byte(BinaryType::Primitive);
      Byte(BinaryType::Primitive);
      String(std::string(E::kStoredName) + "[]");
      Int32(library);
      Byte(static_cast<std::uint8_t>(PrimitiveType::Int32));
      Byte(static_cast<std::uint8_t>(PrimitiveType::Int32));
      Int32(library);
    }
    std::int32_t array = nextId_++;
    std::int32_t count = static_cast<std::int32_t>(list.size());
    Byte(RecordType::MemberReference);
    Int32(array);
    // The size and then the version, both equal to the count, as in DocumentEncoder::EncodeList.
    Int32(count);
    Int32(count);
    pending_.push_back({array, &list, &StreamEncoder::WriteListItems<T>});
    return true;
  }

  // The list's element array: capacity slots, as a list grown by appending has (0, 4, 8, ...).
  template <class T>
  bool WriteListItems(const void* value, std::int32_t id) {
    using E = typename T::value_type;
    const T& list = *static_cast<const T*>(value);
    std::int32_t count = static_cast<std::int32_t>(list.size());
    std::int32_t capacity = 0;
    // Cannot overflow an Int32, because WriteList has already refused lists of more than 2^30
    // elements.
    if (count > 0) {
      capacity = 4;
      while (capacity < count) capacity *= 2;
    }
    std::int32_t library = Library(formatter_.libraryName());
    Byte(RecordType::BinaryArray);
    Int32(id);
    Byte(static_cast<std::uint8_t>(BinaryArrayType::Single));
    Int32(1);
    Int32(capacity);
    Byte(BinaryType::Class);
    String(E::kStoredName);
    Int32(library);
    // The element references get consecutive ids, and the records follow later in the same order.
    // The addresses of the elements are queued, so the list must not be changed before Run ends.
    for (const E& e : list) {
      std::int32_t element = nextId_++;
      Byte(RecordType::MemberReference);
      Int32(element);
      pending_.push_back({element, &e, &StreamEncoder::WriteObject<E>});
    }
    std::int32_t nulls = capacity - count;
    // Picks the null record by run length, as the short form keeps its count in one byte. 7
    // elements leave 1 null, 5 leave 3, and 513 elements in 1024 slots leave 511, which needs the
    // Int32 form. A full array writes none.
    if (nulls == 1) {
      Byte(RecordType::ObjectNull);
    } else if (nulls > 1 && nulls < 256) {
      Byte(RecordType::ObjectNullMultiple256);
      Byte(static_cast<std::uint8_t>(nulls));
    } else if (nulls >= 256) {
      Byte(RecordType::ObjectNullMultiple);
      Int32(nulls);
    }
    return true;
  }

  // The members of a surrogated class as first written. The names are copied because the
  // SerializationInfo they come from is local to the call.
  struct SurrogateShape {
    std::type_index type;
    std::int32_t metadataId;
    std::vector<std::string> names;
    std::vector<PrimitiveType> types;
  };

  const BinaryFormatter& formatter_;
  std::string out_;
  // Number of bytes written so far. out_.size() is larger, as it includes the room grown ahead.
  std::size_t used_ = 0;
  // Shared by objects, arrays, texts and libraries, so that no two of them get the same id.
  std::int32_t nextId_ = 1;
  std::int32_t nextInline_ = -1;
  std::vector<Pending> pending_;
  std::vector<std::pair<std::string, std::int32_t>> libraries_;
  std::vector<std::pair<std::type_index, std::int32_t>> metadata_;
  std::vector<SurrogateShape> surrogateShapes_;
  std::string error_;
};

}  // namespace detail

template <class T>
std::optional<std::string> BinaryFormatter::Serialize(const T& value, std::string* error) const {
  static_assert(!PrimitiveValue<T>, "a stream's root is a record, a list or a text");
  detail::StreamEncoder encoder(*this);
  std::string bytes;
  if (!encoder.Run(value, bytes)) {
    // The error text is touched only on failure; on success the caller's string keeps what it
    // held.
    if (error) *error = encoder.error();
    return std::nullopt;
  }
  return bytes;
}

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
  // The assertion above excludes primitives, so the encoded root is an object.
  doc.SetRoot(root.object());
  return doc;
}

template <class T>
std::optional<T> BinaryFormatter::FromDocument(const Document& doc, std::size_t inputBytes,
                                               std::string* error) const {
  static_assert(!PrimitiveValue<T>, "a stream's root is a record, a list or a text");
  // Cleared first, so that an empty text together with no result means a null root and nothing
  // else.
  if (error) error->clear();
  if (doc.root() == kNone) return std::nullopt;
  // Four times the input plus 1 MiB: 1000 input bytes allow 1,052,576 bytes of output. The fixed
  // part leaves room for small streams, whose C++ values can be much larger than their encoding.
  detail::DocumentDecoder decoder(*this, doc, 4 * inputBytes + (std::size_t{1} << 20));
  T value{};
  if (!decoder.DecodeRoot(value)) {
    if (error) *error = decoder.error();
    return std::nullopt;
  }
  return value;
}

}  // namespace nrbf
