/*
 * Builds a document by appending to flat tables and returns positions in them as handles. Names,
 * texts and type names share one buffer and are kept as offset and size, so the buffer can grow
 * without disturbing earlier entries. A class has to be added before its objects, because AddClass
 * reads its member count.
 */
#include "nrbf/Document.h"

namespace nrbf {

Document::Span Document::Store(std::string_view s) {
  // The offset is the buffer's old end, so it must be taken before the append: "ab" stored after
  // 10 bytes becomes {10, 2}.
  Span span{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(s.size())};
  text_.append(s);
  return span;
}

Document::StoredType Document::Store(const TypeInfo& t) {
  return {t.type, t.primitive, t.library, Store(t.className)};
}

std::uint32_t Document::AddLibrary(std::string_view name) {
  libraries_.push_back(Store(name));
  return static_cast<std::uint32_t>(libraries_.size() - 1);
}

std::uint32_t Document::AddClassInfo(std::string_view name, std::uint32_t library,
                                     std::span<const MemberInfo> members) {
  // firstMember is read before the loop appends: with 5 members held, a class of 3 owns entries 5
  // to 7.
  StoredClass info{Store(name), library, static_cast<std::uint32_t>(members_.size()),
                   static_cast<std::uint32_t>(members.size())};
  for (const MemberInfo& m : members) members_.push_back({Store(m.name), Store(m.type)});
  classes_.push_back(info);
  return static_cast<std::uint32_t>(classes_.size() - 1);
}

std::uint32_t Document::AddString(std::string_view text) {
  Span span = Store(text);
  StoredObject object;
  object.kind = ObjectKind::String;
  object.first = span.offset;
  object.count = span.size;
  objects_.push_back(object);
  return static_cast<std::uint32_t>(objects_.size() - 1);
}

std::uint32_t Document::AddArray(const TypeInfo& elementType, std::span<const Value> slots) {
  StoredObject object;
  object.kind = ObjectKind::Array;
  object.info = static_cast<std::uint32_t>(elementTypes_.size());
  elementTypes_.push_back(Store(elementType));
  object.first = static_cast<std::uint32_t>(arraySlots_.size());
  object.count = static_cast<std::uint32_t>(slots.size());
  for (Value v : slots) arraySlots_.push_back(Compact(v));
  objects_.push_back(object);
  return static_cast<std::uint32_t>(objects_.size() - 1);
}

std::int64_t Document::arrayLength(std::uint32_t arrayObject) const {
  const StoredObject& object = objects_[arrayObject];
  std::int64_t length = 0;
  for (std::uint32_t i = 0; i < object.count; ++i) {
    const Slot& s = arraySlots_[object.first + i];
    // A run counts as all its nulls: an object, a run of 3 and a null are 3 slots but length 5.
    length += s.kind == Value::Kind::NullRun ? s.payload : 1;
  }
  return length;
}

std::optional<std::uint32_t> Document::FindMember(std::uint32_t info, std::string_view name) const {
  const StoredClass& c = classes_[info];
  // The result is relative to the class, as member() and memberType() expect; the first match
  // wins.
  for (std::uint32_t i = 0; i < c.memberCount; ++i) {
    if (View(members_[c.firstMember + i].name) == name) return i;
  }
  return std::nullopt;
}

}  // namespace nrbf
