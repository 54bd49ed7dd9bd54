/*
 * Writes the record parts that need no compile-time type, into the same output buffer that the
 * header's templates fill. Object, array and library ids come from the shared counter nextId_,
 * while surrogated field values get negative ids from nextInline_. The first record of a type
 * carries its full description and its id is remembered, so later records can point back to it. A
 * library declaration is a record of its own, so it has to be written before the record that names
 * it is begun.
 */
#include <algorithm>

#include "nrbf/BinaryFormatter.h"

namespace nrbf::detail {

// Keeps the first message, so a later failure can't hide the cause.
bool StreamEncoder::Fail(std::string what) {
  if (error_.empty()) error_ = std::move(what);
  return false;
}

// Doubling keeps reallocations rare; the second term covers a text larger than the doubled buffer.
// With 256 bytes, 250 of them used, a request for 1000 gives max(512, 1506) = 1506.
void StreamEncoder::Grow(std::size_t n) {
  out_.resize(std::max(out_.size() * 2, used_ + n + 256));
}

// May append a record, so callers ask for the id before the first byte of their own record.
std::int32_t StreamEncoder::Library(std::string_view name) {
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

// The result points into metadata_, so it must be used before anything is added there.
std::int32_t* StreamEncoder::Metadata(std::type_index type) {
  for (auto& [t, id] : metadata_) {
    if (t == type) return &id;
  }
  return nullptr;
}

const SurrogateSelector::Entry* StreamEncoder::Surrogate(std::type_index type) {
  const SurrogateSelector* selector = formatter_.surrogateSelector();
  const SurrogateSelector::Entry* entry = selector ? selector->GetSurrogate(type) : nullptr;
  if (!entry) Fail(std::string("no surrogate is registered for ") + type.name());
  return entry;
}

bool StreamEncoder::WriteSurrogated(std::type_index type, const SurrogateSelector::Entry& entry,
                                    const SerializationInfo& members, std::int32_t id) {
  // Checked before the first byte goes out, so a refused value leaves no half-written record.
  for (std::size_t i = 0; i < members.memberCount(); ++i) {
    if (members.memberValue(i).kind() != Value::Kind::Primitive) {
      return Fail(entry.name.typeName + ": surrogate members must be primitives");
    }
  }
  // Reuse the description written for this type when the members are the same.
  auto same = [&](const SurrogateShape& shape) {
    // Names and types must match in order: a ClassWithId record carries only values, and a reader
    // takes their layout from the earlier description.
    if (shape.type != type || shape.names.size() != members.memberCount()) return false;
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
    std::int32_t library = Library(entry.name.libraryName);
    SurrogateShape shape{type, id, {}, {}};
    Byte(RecordType::ClassWithMembersAndTypes);
    Int32(id);
    String(entry.name.typeName);
    Int32(static_cast<std::int32_t>(members.memberCount()));
    for (std::size_t i = 0; i < members.memberCount(); ++i) {
      String(members.memberName(i));
      shape.names.emplace_back(members.memberName(i));
      shape.types.push_back(members.memberValue(i).primitive());
    }
    // All member codes come first, then the primitive types in the same order; the two runs can't
    // be interleaved.
    for (std::size_t i = 0; i < members.memberCount(); ++i) Byte(BinaryType::Primitive);
    for (std::size_t i = 0; i < members.memberCount(); ++i) {
      Byte(static_cast<std::uint8_t>(members.memberValue(i).primitive()));
    }
    Int32(library);
    surrogateShapes_.push_back(std::move(shape));
  }
  for (std::size_t i = 0; i < members.memberCount(); ++i) {
    Value m = members.memberValue(i);
    // Raw stores eight bytes but advances by the primitive's size, so the next write covers the
    // surplus.
    Raw(m.bits(), PrimitiveSize(m.primitive()));
  }
  return true;
}

// Reserves the element array's id without writing the array: WriteList queues it under the
// returned id. The count goes out twice, as _size and as _version.
std::int32_t StreamEncoder::ListRecord(std::type_index type, std::string_view elementName,
                                       std::int32_t id, std::size_t count) {
  std::int32_t library = OwnLibrary();
  if (std::int32_t* metadata = Metadata(type)) {
    Byte(RecordType::ClassWithId);
    Int32(id);
    Int32(*metadata);
  } else {
    metadata_.emplace_back(type, id);
    Byte(RecordType::ClassWithMembersAndTypes);
    Int32(id);
    String(formatter_.ListTypeName(elementName));
    Int32(3);
    String("_items");
    String("_size");
    String("_version");
    Byte(BinaryType::Class);
    Byte(BinaryType::Primitive);
    Byte(BinaryType::Primitive);
    String(std::string(elementName) + "[]");
    Int32(library);
    Byte(static_cast<std::uint8_t>(PrimitiveType::Int32));
    Byte(static_cast<std::uint8_t>(PrimitiveType::Int32));
    Int32(library);
  }
  std::int32_t array = nextId_++;
  Byte(RecordType::MemberReference);
  Int32(array);
  Int32(static_cast<std::int32_t>(count));
  Int32(static_cast<std::int32_t>(count));
  return array;
}

// Capacity doubles from 4: 5 elements give 8, and WriteListItems fills the other 3 slots through
// Nulls. WriteList refuses more than 2^30 elements, so the doubling can't overflow.
std::int32_t StreamEncoder::ListArrayHeader(std::string_view elementName, std::int32_t id,
                                            std::size_t count) {
  std::int32_t capacity = 0;
  if (count > 0) {
    capacity = 4;
    while (static_cast<std::size_t>(capacity) < count) capacity *= 2;
  }
  std::int32_t library = OwnLibrary();
  Byte(RecordType::BinaryArray);
  Int32(id);
  Byte(static_cast<std::uint8_t>(BinaryArrayType::Single));
  Int32(1);
  Int32(capacity);
  Byte(BinaryType::Class);
  String(elementName);
  Int32(library);
  return capacity;
}

void StreamEncoder::Nulls(std::int32_t n) {
  if (n == 1) {
    Byte(RecordType::ObjectNull);
  } else if (n > 1 && n < 256) {
    // The count is one byte here, so 255 is the most it can hold and 256 takes the four-byte form.
    Byte(RecordType::ObjectNullMultiple256);
    Byte(static_cast<std::uint8_t>(n));
  } else if (n >= 256) {
    Byte(RecordType::ObjectNullMultiple);
    Int32(n);
  }
}

}  // namespace nrbf::detail
