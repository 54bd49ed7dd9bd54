/*
 * Adds the libraries, class descriptions, lists and surrogated objects that the encoder's
 * templates ask for to the document. Descriptions are shared: KnownInfo finds those of records and
 * lists by C++ type, while SurrogateInfo also compares the members. A description is added before
 * the objects that use it, since AddClass takes its index.
 */
#include "nrbf/BinaryFormatter.h"

namespace nrbf::detail {

// Searches by name before adding, so repeated requests for one library give the same index.
std::uint32_t DocumentEncoder::Library(std::string_view name) {
  for (std::uint32_t i = 0; i < doc_.libraryCount(); ++i) {
    if (doc_.libraryName(i) == name) return i;
  }
  return doc_.AddLibrary(name);
}

std::uint32_t DocumentEncoder::OwnLibrary() {
  return Library(formatter_.libraryName());
}

bool DocumentEncoder::Fail(std::string what) {
  if (error_.empty()) error_ = std::move(what);
  return false;
}

// The pointer goes into infos_ and is good only until the next description is added, so callers
// copy the index at once.
const std::uint32_t* DocumentEncoder::KnownInfo(std::type_index type) const {
  for (const auto& [t, info] : infos_) {
    if (t == type) return &info;
  }
  return nullptr;
}

// Returns null with the error already set, so callers just return false.
const SurrogateSelector::Entry* DocumentEncoder::Surrogate(std::type_index type) {
  const SurrogateSelector* selector = formatter_.surrogateSelector();
  const SurrogateSelector::Entry* entry = selector ? selector->GetSurrogate(type) : nullptr;
  if (!entry) Fail(std::string("no surrogate is registered for ") + type.name());
  return entry;
}

std::string DocumentEncoder::ListTypeName(std::string_view elementName) const {
  return formatter_.ListTypeName(elementName);
}

std::uint32_t DocumentEncoder::AddRecordInfo(std::type_index type, std::string_view name,
                                             std::span<const MemberInfo> members) {
  std::uint32_t info = doc_.AddClassInfo(name, OwnLibrary(), members);
  infos_.emplace_back(type, info);
  return info;
}

// The array length is 0 for an empty list, otherwise 4 doubled until the elements fit: 5 elements
// give 8 slots, the last 3 as one null run, and 4 elements give 4 slots and no run. EncodeList
// caps the count at 2^30, itself reachable by doubling 4, so capacity cannot overflow.
Value DocumentEncoder::AddList(std::type_index type, std::string_view elementName,
                               std::vector<Value> slots) {
  std::uint32_t count = static_cast<std::uint32_t>(slots.size());
  std::uint32_t capacity = 0;
  if (count > 0) {
    capacity = 4;
    while (capacity < count) capacity *= 2;
  }
  if (capacity > count) slots.push_back(Value::NullRun(capacity - count));
  std::uint32_t library = OwnLibrary();
  std::string arrayName = std::string(elementName) + "[]";
  std::uint32_t array = doc_.AddArray(TypeInfo::Class(elementName, library), slots);

  std::uint32_t info = 0;
  if (const std::uint32_t* known = KnownInfo(type)) {
    info = *known;
  } else {
    // The order here fixes the indexes 0, 1 and 2 used by SetMember below.
    const MemberInfo members[] = {
        {"_items", TypeInfo::Class(arrayName, library)},
        {"_size", TypeInfo::Primitive(PrimitiveType::Int32)},
        {"_version", TypeInfo::Primitive(PrimitiveType::Int32)},
    };
    info = doc_.AddClassInfo(formatter_.ListTypeName(elementName), library, members);
    infos_.emplace_back(type, info);
  }
  std::uint32_t object = doc_.AddClass(info, false);
  doc_.SetMember(object, 0, Value::Object(array));
  doc_.SetMember(object, 1, Value::Of(static_cast<std::int32_t>(count)));
  // The version is set to the count too; DocumentDecoder needs an Int32 here but ignores its
  // value.
  doc_.SetMember(object, 2, Value::Of(static_cast<std::int32_t>(count)));
  return Value::Object(object);
}

// Member i of the object is member i of the surrogate's output, because SurrogateInfo matches
// names in order. On failure out is left alone, but the object already added stays in the
// document.
bool DocumentEncoder::AddSurrogated(std::type_index type, const SurrogateSelector::Entry& entry,
                                    const SerializationInfo& members, Value& out) {
  std::uint32_t info = SurrogateInfo(type, entry, members);
  std::uint32_t object = doc_.AddClass(info, true);
  for (std::uint32_t i = 0; i < members.memberCount(); ++i) {
    if (members.memberValue(i).kind() != Value::Kind::Primitive) {
      return Fail(entry.name.typeName + ": surrogate members must be primitives");
    }
    doc_.SetMember(object, i, members.memberValue(i));
  }
  out = Value::Object(object);
  return true;
}

// A surrogate may write different members for different values of one type, so a type can have
// several descriptions. If one value writes x as Int32 and the next writes x as Int64, the second
// gets a description of its own under the same class name.
std::uint32_t DocumentEncoder::SurrogateInfo(std::type_index type,
                                             const SurrogateSelector::Entry& entry,
                                             const SerializationInfo& members) {
  auto [first, last] = surrogateInfos_.equal_range(type);
  for (auto it = first; it != last; ++it) {
    std::uint32_t info = it->second;
    // Equal counts keep index i in range on both sides of the comparison below.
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

}  // namespace nrbf::detail
