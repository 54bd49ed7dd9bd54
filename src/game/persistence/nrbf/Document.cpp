/*
 * Packs class, string and array records into flat vectors that refer to one another by 32-bit
 * index, with all text in one shared buffer addressed by offset and size. The Add methods append
 * and return the new index, so indices stay valid as the vectors grow. A class layout must be
 * added before an object of it, and that object's slots exist before SetMember fills them. Compact
 * and Expand convert between Value and the smaller stored Slot.
 */
#include "game/persistence/nrbf/Document.h"

namespace nrbf {

Document::Span Document::Store(std::string_view s) {
  // The offset is the buffer's size before the append, so it must be read first. Offsets, unlike
  // pointers, survive reallocation of the buffer.
  Span span{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(s.size())};
  text_.append(s);
  return span;
}

Document::StoredType Document::Store(const TypeInfo& t) {
  return {t.type, t.primitive, t.library, Store(t.className)};
}

Document::Slot Document::Compact(Value v) {
  Slot slot{v.kind(), v.primitive(), 0, 0};
  switch (v.kind()) {
    case Value::Kind::Null:
      break;
    case Value::Kind::NullRun:
      slot.payload = v.nullCount();
      break;
    case Value::Kind::Object:
      slot.payload = v.object();
      break;
    case Value::Kind::Primitive:
      // Eight-byte primitives don't fit the 32-bit payload, so their bits go to wide_ and the
      // payload holds their index there. With three entries already in wide_, the next such value
      // gets payload 3.
      if (PrimitiveSize(v.primitive()) == 8) {
        slot.payload = static_cast<std::uint32_t>(wide_.size());
        wide_.push_back(v.bits());
      } else {
        slot.payload = static_cast<std::uint32_t>(v.bits());
      }
      break;
  }
  return slot;
}

Value Document::Expand(Slot s) const {
  switch (s.kind) {
    case Value::Kind::Null:
      return Value::Null();
    case Value::Kind::NullRun:
      return Value::NullRun(s.payload);
    case Value::Kind::Object:
      return Value::Object(s.payload);
    case Value::Kind::Primitive:
      // Must apply the same size test as Compact, since the slot itself doesn't record whether its
      // payload is an index or the bits.
      return Value::Primitive(s.primitive,
                              PrimitiveSize(s.primitive) == 8 ? wide_[s.payload] : s.payload);
  }
  return Value::Null();
}

std::uint32_t Document::AddLibrary(std::string_view name) {
  libraries_.push_back(Store(name));
  return static_cast<std::uint32_t>(libraries_.size() - 1);
}

std::uint32_t Document::AddClassInfo(std::string_view name, std::uint32_t library,
                                     std::span<const MemberInfo> members) {
  // The first member index is taken before the loop appends, which keeps a class's members
  // contiguous from that point.
  StoredClass info{Store(name), library, static_cast<std::uint32_t>(members_.size()),
                   static_cast<std::uint32_t>(members.size())};
  for (const MemberInfo& m : members) members_.push_back({Store(m.name), Store(m.type)});
  classes_.push_back(info);
  return static_cast<std::uint32_t>(classes_.size() - 1);
}

std::uint32_t Document::AddClass(std::uint32_t classInfo, bool inlineValue) {
  StoredObject object;
  object.kind = ObjectKind::Class;
  object.info = classInfo;
  object.first = static_cast<std::uint32_t>(memberSlots_.size());
  object.count = classes_[classInfo].memberCount;
  object.inlineValue = inlineValue;
  // Reserves one slot per declared member, so SetMember can be called in any order.
  memberSlots_.resize(memberSlots_.size() + object.count);
  objects_.push_back(object);
  return static_cast<std::uint32_t>(objects_.size() - 1);
}

void Document::SetMember(std::uint32_t object, std::uint32_t member, Value value) {
  memberSlots_[objects_[object].first + member] = Compact(value);
}

std::uint32_t Document::AddString(std::string_view text) {
  Span span = Store(text);
  StoredObject object;
  object.kind = ObjectKind::String;
  // For strings, first and count are a byte range in the text buffer, not a range of slots.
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
  // A null run takes one slot but counts for its whole length: a value, a run of 3 and a value
  // make three slots and length 5.
  for (std::uint32_t i = 0; i < object.count; ++i) {
    const Slot& s = arraySlots_[object.first + i];
    length += s.kind == Value::Kind::NullRun ? s.payload : 1;
  }
  return length;
}

// Returns the position within the class, as SetMember expects, and the first match if names
// repeat.
std::optional<std::uint32_t> Document::FindMember(std::uint32_t info, std::string_view name) const {
  const StoredClass& c = classes_[info];
  for (std::uint32_t i = 0; i < c.memberCount; ++i) {
    if (View(members_[c.firstMember + i].name) == name) return i;
  }
  return std::nullopt;
}

}  // namespace nrbf
