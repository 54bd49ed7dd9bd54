#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/Format.h"
#include "nrbf/Value.h"
#include "nrbf/detail/PagedVector.h"

namespace nrbf {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

namespace detail {
class StreamParser;
}

// Declared type of a class member or of the elements of an array.
struct TypeInfo {
  BinaryType type = BinaryType::Object;
  PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
  std::string_view className;                     // SystemClass and Class
  std::uint32_t library = kNone;                  // Class: index of the library

  static TypeInfo Primitive(PrimitiveType p) { return {BinaryType::Primitive, p, {}, kNone}; }
  static TypeInfo String() { return {BinaryType::String, PrimitiveType::None, {}, kNone}; }
  static TypeInfo Object() { return {BinaryType::Object, PrimitiveType::None, {}, kNone}; }
  static TypeInfo Class(std::string_view name, std::uint32_t library) {
    return {BinaryType::Class, PrimitiveType::None, name, library};
  }
  bool operator==(const TypeInfo&) const = default;
};

struct MemberInfo {
  std::string_view name;
  TypeInfo type;
};

enum class ObjectKind : std::uint8_t { Class, String, Array };

// The record model: the object graph of one stream. Objects are class records (a class
// description shared by every object of that class, plus one value per member), texts and
// single-dimension arrays (whose slots may be runs of nulls). Objects refer to each other by
// index; stream object ids exist only in the encoded bytes.
//
// The reader fills a document from bytes; a writer turns one into bytes. Storage is compact
// (8 bytes per member value, 20 per object, strings as spans of one buffer) because a document
// is built for every load of a save file.
//
// string_views returned by a document stay valid until the next Add* call.
class Document {
 public:
  // Building, for writing.
  std::uint32_t AddLibrary(std::string_view name);
  // `library` is kNone for a system class (recorded without a library).
  std::uint32_t AddClassInfo(std::string_view name, std::uint32_t library,
                             std::span<const MemberInfo> members);
  // A new class object with null members. An inline value (a value type) is written where it is
  // referenced instead of as a record of its own.
  std::uint32_t AddClass(std::uint32_t classInfo, bool inlineValue) {
    StoredObject object;
    object.kind = ObjectKind::Class;
    object.info = classInfo;
    object.first = static_cast<std::uint32_t>(memberSlots_.size());
    object.count = classes_[classInfo].memberCount;
    object.inlineValue = inlineValue;
    memberSlots_.resize(memberSlots_.size() + object.count);
    objects_.push_back(object);
    return static_cast<std::uint32_t>(objects_.size() - 1);
  }
  void SetMember(std::uint32_t object, std::uint32_t member, Value value) {
    memberSlots_[objects_[object].first + member] = Compact(value);
  }
  std::uint32_t AddString(std::string_view text);
  // Element types are Object, String or Class; slots are nulls, null runs and object references.
  std::uint32_t AddArray(const TypeInfo& elementType, std::span<const Value> slots);
  void SetRoot(std::uint32_t object) { root_ = object; }

  // Reading.
  std::uint32_t root() const { return root_; }  // kNone: the stream's root is null
  std::size_t objectCount() const { return objects_.size(); }
  ObjectKind kind(std::uint32_t object) const { return objects_[object].kind; }
  std::int32_t id(std::uint32_t object) const { return objects_[object].id; }  // 0 when built
  bool inlineValue(std::uint32_t object) const { return objects_[object].inlineValue; }

  std::string_view text(std::uint32_t stringObject) const {
    return View(Span{objects_[stringObject].first, objects_[stringObject].count});
  }

  std::uint32_t classInfo(std::uint32_t classObject) const { return objects_[classObject].info; }
  Value member(std::uint32_t classObject, std::uint32_t index) const {
    return Expand(memberSlots_[objects_[classObject].first + index]);
  }

  // The member values of a class object, without looking the object up for each.
  class MemberView {
   public:
    Value operator[](std::uint32_t index) const {
      return doc_->Expand(doc_->memberSlots_[first_ + index]);
    }

   private:
    friend class Document;
    MemberView(const Document* doc, std::uint32_t first) : doc_(doc), first_(first) {}
    const Document* doc_;
    std::uint32_t first_;
  };
  MemberView members(std::uint32_t classObject) const {
    return MemberView(this, objects_[classObject].first);
  }

  std::uint32_t slotCount(std::uint32_t arrayObject) const { return objects_[arrayObject].count; }
  Value slot(std::uint32_t arrayObject, std::uint32_t index) const {
    return Expand(arraySlots_[objects_[arrayObject].first + index]);
  }
  std::int64_t arrayLength(std::uint32_t arrayObject) const;
  TypeInfo elementType(std::uint32_t arrayObject) const {
    return Expand(elementTypes_[objects_[arrayObject].info]);
  }

  std::size_t classCount() const { return classes_.size(); }
  std::string_view className(std::uint32_t info) const { return View(classes_[info].name); }
  std::uint32_t classLibrary(std::uint32_t info) const { return classes_[info].library; }
  std::uint32_t memberCount(std::uint32_t info) const { return classes_[info].memberCount; }
  std::string_view memberName(std::uint32_t info, std::uint32_t index) const {
    return View(members_[classes_[info].firstMember + index].name);
  }
  TypeInfo memberType(std::uint32_t info, std::uint32_t index) const {
    return Expand(members_[classes_[info].firstMember + index].type);
  }
  // The primitive type of a member declared Primitive, None for any other.
  PrimitiveType memberPrimitive(std::uint32_t info, std::uint32_t index) const {
    const StoredType& t = members_[classes_[info].firstMember + index].type;
    return t.type == BinaryType::Primitive ? t.primitive : PrimitiveType::None;
  }
  std::optional<std::uint32_t> FindMember(std::uint32_t info, std::string_view name) const;

  std::size_t libraryCount() const { return libraries_.size(); }
  std::string_view libraryName(std::uint32_t library) const { return View(libraries_[library]); }

 private:
  friend class detail::StreamParser;

  struct Span {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  struct StoredType {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;
    std::uint32_t library = kNone;
    Span className;
  };
  struct StoredMember {
    Span name;
    StoredType type;
  };
  struct StoredClass {
    Span name;
    std::uint32_t library = kNone;
    std::uint32_t firstMember = 0;
    std::uint32_t memberCount = 0;
  };
  // Class: `first` indexes memberSlots_, `info` classes_. String: a span of text_. Array:
  // `first`/`count` are its slots in arraySlots_, `info` indexes elementTypes_.
  struct StoredObject {
    std::int32_t id = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint32_t info = 0;
    ObjectKind kind = ObjectKind::Class;
    bool inlineValue = false;
  };
  // A Value in 8 bytes: primitives wider than 4 bytes keep their bits in wide_.
  struct Slot {
    Value::Kind kind = Value::Kind::Null;
    PrimitiveType primitive = PrimitiveType::None;
    std::uint8_t expect = 0;  // reader only: what a pending reference must resolve to
    std::uint32_t payload = 0;
  };

  Span Store(std::string_view s);
  std::string_view View(Span s) const { return {text_.data() + s.offset, s.size}; }
  StoredType Store(const TypeInfo& t);
  TypeInfo Expand(const StoredType& t) const {
    return {t.type, t.primitive, View(t.className), t.library};
  }
  Slot Compact(Value v) {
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
  Value Expand(Slot s) const {
    switch (s.kind) {
      case Value::Kind::Null:
        return Value::Null();
      case Value::Kind::NullRun:
        return Value::NullRun(s.payload);
      case Value::Kind::Object:
        return Value::Object(s.payload);
      case Value::Kind::Primitive:
        return Value::Primitive(s.primitive,
                                PrimitiveSize(s.primitive) == 8 ? wide_[s.payload] : s.payload);
    }
    return Value::Null();
  }

  std::string text_;
  std::vector<Span> libraries_;
  std::vector<StoredClass> classes_;
  std::vector<StoredMember> members_;
  std::vector<StoredType> elementTypes_;
  PagedVector<StoredObject> objects_;
  PagedVector<Slot> memberSlots_;
  PagedVector<Slot> arraySlots_;
  std::vector<std::uint64_t> wide_;
  std::uint32_t root_ = kNone;
};

}  // namespace nrbf
