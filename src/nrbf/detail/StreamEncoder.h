#pragma once

// Part of nrbf/BinaryFormatter.h, which includes it once the formatter is complete.

#include <any>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "nrbf/Format.h"
#include "nrbf/StoredFields.h"
#include "nrbf/Surrogate.h"
#include "nrbf/Value.h"

namespace nrbf::detail {

// Writes a value's stream directly, in the layout of Writer (see Writer.h): records breadth first
// from the root, texts and surrogated values inline, one full class record per type and
// ClassWithId after it, each library declared before the first record that names it.
class StreamEncoder {
 public:
  explicit StreamEncoder(const BinaryFormatter& formatter) : formatter_(formatter) {}

  const std::string& error() const { return error_; }

  template <class T>
  bool Run(const T& root, std::string& out) {
    out_.resize(256);
    Byte(RecordType::SerializedStreamHeader);
    Int32(1);
    Int32(-1);
    Int32(1);
    Int32(0);
    std::int32_t id = nextId_++;
    if constexpr (std::same_as<T, std::string>) {
      Text(id, root);
    } else if constexpr (StoredList<T> || StoredRecord<T>) {
      pending_.push_back({id, &root, &StreamEncoder::WriteObject<T>});
    } else {
      if (!Surrogated(root, id)) return false;
    }
    for (std::size_t next = 0; next < pending_.size(); ++next) {
      Pending p = pending_[next];
      if (!(this->*p.write)(p.value, p.id)) return false;
    }
    Byte(RecordType::MessageEnd);
    out_.resize(used_);
    out = std::move(out_);
    return true;
  }

 private:
  struct Pending {
    std::int32_t id;
    const void* value;
    bool (StreamEncoder::*write)(const void*, std::int32_t);
  };

  bool Fail(std::string what);

  // Writes go to a cursor in a buffer grown ahead of them: each record or value first makes room
  // for its largest size (Room), then stores its bytes unchecked.
  [[gnu::always_inline]] void Room(std::size_t n) {
    if (out_.size() - used_ < n) Grow(n);
  }
  void Grow(std::size_t n);
  void Byte(RecordType t) { Byte(static_cast<std::uint8_t>(t)); }
  [[gnu::always_inline]] void Byte(std::uint8_t b) {
    Room(1);
    out_[used_++] = static_cast<char>(b);
  }
  [[gnu::always_inline]] void Int32(std::int32_t v) { Raw(static_cast<std::uint32_t>(v), 4); }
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
    Room(5 + s.size());
    std::uint32_t n = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      out_[used_++] = static_cast<char>(b);
    } while (n);
    if (!s.empty()) std::memcpy(out_.data() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void Text(std::int32_t id, std::string_view text) {
    Byte(RecordType::BinaryObjectString);
    Int32(id);
    String(text);
  }

  // The id of the library `name`, declared (a BinaryLibrary record) on first use.
  std::int32_t Library(std::string_view name);
  std::int32_t OwnLibrary() { return Library(formatter_.libraryName()); }
  // The id of the record that holds the description of `type`, if one was written.
  std::int32_t* Metadata(std::type_index type);
  const SurrogateSelector::Entry* Surrogate(std::type_index type);

  // The member type of a field of type M: its code, and what follows the codes.
  template <class M>
  BinaryType Code() {
    if constexpr (PrimitiveValue<M>) {
      return BinaryType::Primitive;
    } else if constexpr (TextValue<M>) {
      return BinaryType::String;
    } else {
      return BinaryType::Class;
    }
  }
  template <class M>
  bool Extra(const std::vector<std::int32_t>& libraries, std::size_t i) {
    if constexpr (PrimitiveValue<M>) {
      Byte(static_cast<std::uint8_t>(PrimitiveOf<M>::value));
    } else if constexpr (TextValue<M>) {
    } else if constexpr (StoredList<M>) {
      String(formatter_.ListTypeName<M>());
      Int32(libraries[i]);
    } else if constexpr (StoredRecord<M>) {
      String(M::kStoredName);
      Int32(libraries[i]);
    } else {
      const SurrogateSelector::Entry* entry = Surrogate(typeid(M));
      if (!entry) return false;
      String(entry->name.typeName);
      Int32(libraries[i]);
    }
    return true;
  }
  // Declares the library a field of type M names, if any.
  template <class M>
  bool FieldLibrary(std::vector<std::int32_t>& libraries) {
    if constexpr (PrimitiveValue<M> || TextValue<M>) {
      libraries.push_back(0);
    } else if constexpr (StoredList<M> || StoredRecord<M>) {
      libraries.push_back(OwnLibrary());
    } else {
      const SurrogateSelector::Entry* entry = Surrogate(typeid(M));
      if (!entry) return false;
      libraries.push_back(Library(entry->name.libraryName));
    }
    return true;
  }

  template <class T>
  bool WriteObject(const void* value, std::int32_t id) {
    if constexpr (StoredList<T>) {
      return WriteList(*static_cast<const T*>(value), id);
    } else {
      return WriteRecord(*static_cast<const T*>(value), id);
    }
  }

  template <class T>
  bool WriteRecord(const T& v, std::int32_t id) {
    constexpr auto fields = T::StoredFields();
    if (std::int32_t* metadata = Metadata(typeid(T))) {
      Byte(RecordType::ClassWithId);
      Int32(id);
      Int32(*metadata);
    } else {
      std::int32_t library = OwnLibrary();
      std::vector<std::int32_t> libraries;
      bool ok = true;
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

  template <class M>
  bool Field(const M& v) {
    if constexpr (PrimitiveValue<M>) {
      Raw(Value::ToBits(v), PrimitiveSize(PrimitiveOf<M>::value));
      return true;
    } else if constexpr (std::same_as<M, std::string>) {
      Text(nextId_++, v);
      return true;
    } else if constexpr (TextValue<M>) {
      if (v) {
        Text(nextId_++, *v);
      } else {
        Byte(RecordType::ObjectNull);
      }
      return true;
    } else if constexpr (StoredList<M> || StoredRecord<M>) {
      std::int32_t id = nextId_++;
      Byte(RecordType::MemberReference);
      Int32(id);
      pending_.push_back({id, &v, &StreamEncoder::WriteObject<M>});
      return true;
    } else {
      return Surrogated(v, nextInline_--);
    }
  }

  template <class T>
  bool Surrogated(const T& v, std::int32_t id) {
    const SurrogateSelector::Entry* entry = Surrogate(typeid(T));
    if (!entry) return false;
    SerializationInfo members;
    entry->surrogate->GetObjectData(std::any(v), members, StreamingContext{});
    return WriteSurrogated(typeid(T), *entry, members, id);
  }
  // The class record of a surrogated value, ClassWithId when its description was written.
  bool WriteSurrogated(std::type_index type, const SurrogateSelector::Entry& entry,
                       const SerializationInfo& members, std::int32_t id);
  void Byte(BinaryType t) { Byte(static_cast<std::uint8_t>(t)); }

  template <class T>
  bool WriteList(const T& list, std::int32_t id) {
    using E = typename T::value_type;
    if (list.size() > (std::size_t{1} << 30)) return Fail("list too long for a stream");
    std::int32_t array = ListRecord(typeid(T), E::kStoredName, id, list.size());
    pending_.push_back({array, &list, &StreamEncoder::WriteListItems<T>});
    return true;
  }
  // The list's class record; the id its element array will have.
  std::int32_t ListRecord(std::type_index type, std::string_view elementName, std::int32_t id,
                          std::size_t count);

  // The list's element array: capacity slots, as a list grown by appending has (0, 4, 8, ...).
  template <class T>
  bool WriteListItems(const void* value, std::int32_t id) {
    using E = typename T::value_type;
    const T& list = *static_cast<const T*>(value);
    std::int32_t capacity = ListArrayHeader(E::kStoredName, id, list.size());
    for (const E& e : list) {
      std::int32_t element = nextId_++;
      Byte(RecordType::MemberReference);
      Int32(element);
      pending_.push_back({element, &e, &StreamEncoder::WriteObject<E>});
    }
    Nulls(capacity - static_cast<std::int32_t>(list.size()));
    return true;
  }
  // The header of a list's element array; returns its capacity.
  std::int32_t ListArrayHeader(std::string_view elementName, std::int32_t id, std::size_t count);
  // `n` null slots as one record (nothing for none).
  void Nulls(std::int32_t n);

  struct SurrogateShape {
    std::type_index type;
    std::int32_t metadataId;
    std::vector<std::string> names;
    std::vector<PrimitiveType> types;
  };

  const BinaryFormatter& formatter_;
  std::string out_;
  std::size_t used_ = 0;
  std::int32_t nextId_ = 1;
  std::int32_t nextInline_ = -1;
  std::vector<Pending> pending_;
  std::vector<std::pair<std::string, std::int32_t>> libraries_;
  std::vector<std::pair<std::type_index, std::int32_t>> metadata_;
  std::vector<SurrogateShape> surrogateShapes_;
  std::string error_;
};

}  // namespace nrbf::detail
