/*
 * Turns the bytes of an MS-NRBF stream into a Document in one forward pass, then resolves
 * references in a second. Run reads the header and the top-level records; Object picks the handler
 * for each, and Class, Array and RecordValue recurse for values written inline. The document takes
 * over the input buffer, so its strings are spans of the input rather than copies. A reference may
 * name an object that comes later, so its slot holds the stream id until Finish replaces it with
 * an object index. A failure sets error_ and returns false up the whole call chain to Read.
 */
#include "nrbf/Reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nrbf {
namespace {

// What a reference may resolve to, from the declared type of the member or array holding it.
constexpr std::uint8_t kMayBeClass = 1;
constexpr std::uint8_t kMayBeString = 2;
constexpr std::uint8_t kMayBeArray = 4;
// Marks a slot whose payload is still a stream object id, not an object index. It lies above the
// kind bits (0 to 2) and the declared type (3 to 5), so all three fit in Slot::expect.
constexpr std::uint8_t kPending = 0x80;
// A pending reference also keeps the declared type of its member (bits 3 to 5), to name it when
// the reference turns out not to fit.
constexpr int kDeclaredShift = 3;

// Gives the mask of object kinds that a declared type admits. Class admits arrays as well as class
// records, so a reference from such a member may lead to either. Primitive admits none, since its
// values are not written as records.
std::uint8_t Allowed(BinaryType t) {
  switch (t) {
    case BinaryType::String:
      return kMayBeString;
    case BinaryType::Class:
      return kMayBeClass | kMayBeArray;
    case BinaryType::ObjectArray:
    case BinaryType::StringArray:
    case BinaryType::PrimitiveArray:
      return kMayBeArray;
    case BinaryType::Object:
    case BinaryType::SystemClass:
      return kMayBeClass | kMayBeString | kMayBeArray;
    case BinaryType::Primitive:
      return 0;
  }
  return 0;
}

// Gives the single bit for an object's actual kind, to be tested against a mask from Allowed.
std::uint8_t KindBit(ObjectKind k) {
  switch (k) {
    case ObjectKind::Class:
      return kMayBeClass;
    case ObjectKind::String:
      return kMayBeString;
    case ObjectKind::Array:
      return kMayBeArray;
  }
  return 0;
}

const char* BinaryTypeName(BinaryType t) {
  switch (t) {
    case BinaryType::Primitive:
      return "Primitive";
    case BinaryType::String:
      return "String";
    case BinaryType::Object:
      return "Object";
    case BinaryType::SystemClass:
      return "SystemClass";
    case BinaryType::Class:
      return "Class";
    case BinaryType::ObjectArray:
      return "ObjectArray";
    case BinaryType::StringArray:
      return "StringArray";
    case BinaryType::PrimitiveArray:
      return "PrimitiveArray";
  }
  return "?";
}

}  // namespace

namespace detail {

// Parses one stream and is used once: construct it, call Run, then call Take on success or error
// on failure. It fills the document's private tables directly instead of going through the Add*
// calls, so it has to keep their layout itself.
class StreamParser {
 public:
  StreamParser(std::string bytes, const ReaderLimits& limits) : limits_(limits) {
    // The buffer is moved before its address is taken, because a short string may keep its
    // characters inside the string object and they would then change place. Nothing may append to
    // text_ during parsing, or data_ could dangle.
    doc_.text_ = std::move(bytes);
    data_ = reinterpret_cast<const std::uint8_t*>(doc_.text_.data());
    size_ = doc_.text_.size();
  }

  bool Run() {
    if (size_ > limits_.maxBytes) {
      return Fail("stream of " + std::to_string(size_) + " bytes is over the limit of " +
                  std::to_string(limits_.maxBytes));
    }
    if (!Header()) return false;
    while (true) {
      std::uint8_t rt = 0;
      if (!U8(rt, "record type")) return false;
      switch (static_cast<RecordType>(rt)) {
        case RecordType::MessageEnd:
          // U8 has already stepped past the MessageEnd byte, so a complete stream ends exactly at
          // pos_.
          if (pos_ != size_) {
            return Fail(std::to_string(size_ - pos_) + " bytes follow MessageEnd");
          }
          return Finish();
        case RecordType::BinaryLibrary:
          if (!Library()) return false;
          break;
        case RecordType::ObjectNull:
          // A top-level null is accepted only as the root itself: the header must give root id 0,
          // and no object or other null may have come before it.
          if (rootId_ != 0 || nullRoot_ || !doc_.objects_.empty()) {
            return Fail("ObjectNull outside a member");
          }
          nullRoot_ = true;
          break;
        default: {
          // After a null root only library records and MessageEnd are accepted.
          if (nullRoot_) return Fail("records after a null root");
          // The index is not used here; Finish finds top-level objects by their stream ids.
          std::uint32_t object = 0;
          if (!Object(rt, 0, object)) return false;
          break;
        }
      }
    }
  }

  // Moves the document out, so it is meant to be called once, after Run has returned true.
  Document Take() { return std::move(doc_); }
  const std::string& error() const { return error_; }

 private:
  using Slot = Document::Slot;
  using Span = Document::Span;
  using StoredType = Document::StoredType;

  // The reported position is that of the last byte read through U8, usually a record type or a
  // type code. Multi-byte reads do not move it, so a bad length is reported at the byte that led
  // to it.
  bool Fail(std::string what) {
    error_ = std::move(what) + " (at byte " + std::to_string(recordStart_) + ")";
    return false;
  }
  bool Truncated(const char* what) {
    recordStart_ = pos_;
    return Fail(std::string("stream ends inside ") + what);
  }
  // Each read checks the remaining length before it advances, so pos_ never exceeds size_ and the
  // subtraction cannot wrap.
  [[gnu::always_inline]] std::size_t Left() const { return size_ - pos_; }

  [[gnu::always_inline]] bool U8(std::uint8_t& v, const char* what) {
    if (pos_ >= size_) return Truncated(what);
    recordStart_ = pos_;
    v = data_[pos_++];
    return true;
  }
  // `n` (1 to 8) little-endian bytes.
  [[gnu::always_inline]] bool Bits(int n, std::uint64_t& v, const char* what) {
    if (Left() < static_cast<std::size_t>(n)) return Truncated(what);
    // The copy below fills only n bytes, so the rest must be zero for a 1, 2 or 4 byte value to be
    // correct.
    v = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // On a little-endian machine the first n bytes of v are its low ones, so a plain copy works,
      // whatever the alignment of the input.
      std::memcpy(&v, data_ + pos_, static_cast<std::size_t>(n));
    } else {
      for (int i = 0; i < n; ++i) v |= std::uint64_t{data_[pos_ + i]} << (8 * i);
    }
    pos_ += static_cast<std::size_t>(n);
    return true;
  }
  [[gnu::always_inline]] bool I32(std::int32_t& v, const char* what) {
    if (Left() < 4) return Truncated(what);
    std::uint32_t u = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&u, data_ + pos_, 4);
    } else {
      for (int i = 0; i < 4; ++i) u |= std::uint32_t{data_[pos_ + i]} << (8 * i);
    }
    pos_ += 4;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  // Reads an element count and refuses one that the remaining input cannot hold, given the least
  // number of bytes per element. This bounds what the caller allocates. Dividing avoids an
  // overflowing product: with 100 bytes left and 2 bytes each, 50 passes and 51 fails.
  bool Count(std::int32_t& v, const char* what, std::size_t bytesEach) {
    if (!I32(v, what)) return false;
    if (v < 0 || static_cast<std::size_t>(v) > Left() / bytesEach) {
      return Fail(std::string(what) + " " + std::to_string(v) + " does not fit the " +
                  std::to_string(Left()) + " bytes left");
    }
    return true;
  }
  // The length prefix holds 7 bits per byte, lowest first, and a set top bit means another byte
  // follows. The bytes AC 02 give 0x2C + (2 << 7) = 300.
  bool String(Span& s, const char* what) {
    std::uint32_t length = 0;
    for (int i = 0;; ++i) {
      if (pos_ >= size_) return Truncated(what);
      std::uint8_t b = data_[pos_++];
      // The fifth byte supplies bits 28 to 30, so 7 is its largest value and the longest length is
      // 0x7FFFFFFF.
      if (i == 4 && b > 0x07) return Fail(std::string(what) + ": length prefix out of range");
      length |= std::uint32_t{b & 0x7Fu} << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) return Fail(std::string(what) + ": length prefix longer than 5 bytes");
    }
    if (length > Left()) {
      return Fail(std::string(what) + " of " + std::to_string(length) + " bytes does not fit the " +
                  std::to_string(Left()) + " bytes left");
    }
    // The span needs no copy, because pos_ is also an offset into the document's text buffer.
    s = Span{static_cast<std::uint32_t>(pos_), length};
    pos_ += length;
    return true;
  }
  [[gnu::always_inline]] bool Primitive(PrimitiveType type, Slot& out) {
    int size = PrimitiveSize(type);
    if (size == 0) {
      return Fail(std::string("primitive type ") + PrimitiveTypeName(type) + " is not supported");
    }
    std::uint64_t bits = 0;
    if (!Bits(size, bits, "a primitive value")) return false;
    if (type == PrimitiveType::Boolean && bits > 1) {
      return Fail("boolean value " + std::to_string(bits) + " is neither 0 nor 1");
    }
    out = Slot{Value::Kind::Primitive, type, 0, static_cast<std::uint32_t>(bits)};
    // Slots have 32 bits of payload, so an 8-byte value goes to wide_ and the payload becomes its
    // index there. This must match how Document::Expand reads it back.
    if (size == 8) {
      out.payload = static_cast<std::uint32_t>(doc_.wide_.size());
      doc_.wide_.push_back(bits);
    }
    return true;
  }
  bool PrimitiveCode(PrimitiveType& type) {
    std::uint8_t code = 0;
    if (!U8(code, "a primitive type code")) return false;
    type = static_cast<PrimitiveType>(code);
    // PrimitiveSize returns 0 for undefined codes too, so this one test refuses both 4, which has
    // no enumerator, and Char, which has one.
    if (PrimitiveSize(type) == 0) {
      return Fail("primitive type code " + std::to_string(code) + " (" + PrimitiveTypeName(type) +
                  ") is not supported");
    }
    return true;
  }
  // Translates a stream library id to an index in the document. The library record must come
  // earlier in the stream, because there is no later pass for library ids.
  bool LibraryIndex(std::uint32_t& index) {
    std::int32_t id = 0;
    if (!I32(id, "a library id")) return false;
    auto it = libraries_.find(id);
    if (it == libraries_.end()) {
      return Fail("library id " + std::to_string(id) + " is not declared before its use");
    }
    index = it->second;
    return true;
  }

  bool Header() {
    std::uint8_t rt = 0;
    if (!U8(rt, "the header")) return false;
    if (rt != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
      return Fail("not an object stream: first record type " + std::to_string(rt));
    }
    // headerId is read only to step over it; rootId_ is kept for Finish.
    std::int32_t headerId = 0, major = 0, minor = 0;
    if (!I32(rootId_, "the header") || !I32(headerId, "the header") || !I32(major, "the header") ||
        !I32(minor, "the header")) {
      return false;
    }
    if (major != 1 || minor != 0) {
      return Fail("unsupported format version " + std::to_string(major) + "." +
                  std::to_string(minor));
    }
    return true;
  }

  bool Library() {
    std::int32_t id = 0;
    Span name;
    if (!I32(id, "a BinaryLibrary") || !String(name, "a library name")) return false;
    if (id <= 0) return Fail("library id " + std::to_string(id) + " is not positive");
    // The current size is the index the name gets when it is pushed below, so the two steps belong
    // together. emplace reports a repeated id without replacing the first entry.
    if (!libraries_.emplace(id, static_cast<std::uint32_t>(doc_.libraries_.size())).second) {
      return Fail("library id " + std::to_string(id) + " declared twice");
    }
    doc_.libraries_.push_back(name);
    return true;
  }

  // Adds the object before its contents are read, so a holder has a lower index than the objects
  // written inline in it. Only id 0 is refused here; IndexIds looks for duplicates once all
  // objects are known.
  bool NewObject(std::int32_t id, ObjectKind kind, std::uint32_t& index, std::uint32_t info = 0,
                 std::uint32_t first = 0, std::uint32_t count = 0) {
    if (id == 0) return Fail("object id 0");
    if (doc_.objects_.size() >= limits_.maxObjects) {
      return Fail("more than " + std::to_string(limits_.maxObjects) + " objects");
    }
    Document::StoredObject object;
    object.id = id;
    object.kind = kind;
    object.info = info;
    object.first = first;
    object.count = count;
    index = static_cast<std::uint32_t>(doc_.objects_.size());
    doc_.objects_.push_back(object);
    return true;
  }

  // An object record whose type byte was just read.
  bool Object(std::uint8_t rt, std::uint32_t depth, std::uint32_t& index) {
    // Top-level records have depth 0 and each inline record adds 1, so this limit bounds the
    // recursion and with it the use of the call stack.
    if (depth > limits_.maxDepth) {
      return Fail("records nested deeper than " + std::to_string(limits_.maxDepth));
    }
    switch (static_cast<RecordType>(rt)) {
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes:
        return Class(static_cast<RecordType>(rt), depth, index);
      case RecordType::BinaryObjectString:
        return StringObject(index);
      case RecordType::BinaryArray:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString:
        return Array(static_cast<RecordType>(rt), depth, index);
      case RecordType::ArraySinglePrimitive:
        return Fail("primitive arrays are not supported");
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers:
        return Fail("class records without member types are not supported");
      default:
        return Fail(std::string("unexpected ") + RecordTypeName(rt) + " record");
    }
  }

  // Stores the text's offset and size in first and count, the same layout that Document::AddString
  // produces.
  bool StringObject(std::uint32_t& index) {
    std::int32_t id = 0;
    Span text;
    if (!I32(id, "a BinaryObjectString") || !String(text, "a string value")) return false;
    if (!NewObject(id, ObjectKind::String, index)) return false;
    doc_.objects_[index].first = text.offset;
    doc_.objects_[index].count = text.size;
    return true;
  }

  // Reads a class description, which is laid out by column: all member names, then all type codes,
  // then the extra data of the members that need it. The loops therefore cannot be merged into
  // one. The library id comes last, and a system class has none and keeps kNone.
  bool ClassInfo(bool hasLibrary, std::uint32_t& info) {
    Document::StoredClass c;
    std::int32_t count = 0;
    // Two bytes is the least a member takes: one for an empty name's length prefix and one for its
    // type code.
    if (!String(c.name, "a class name") || !Count(count, "member count", 2)) return false;
    c.firstMember = static_cast<std::uint32_t>(doc_.members_.size());
    c.memberCount = static_cast<std::uint32_t>(count);
    doc_.members_.resize(doc_.members_.size() + c.memberCount);
    auto member = [&](std::uint32_t i) -> Document::StoredMember& {
      return doc_.members_[c.firstMember + i];
    };
    for (std::uint32_t i = 0; i < c.memberCount; ++i) {
      if (!String(member(i).name, "a member name")) return false;
    }
    for (std::uint32_t i = 0; i < c.memberCount; ++i) {
      std::uint8_t code = 0;
      if (!U8(code, "member types")) return false;
      // The check comes before the cast, so later code sees only the defined types 0 to 7.
      if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
        return Fail("binary type code " + std::to_string(code) + " is not defined");
      }
      member(i).type.type = static_cast<BinaryType>(code);
    }
    for (std::uint32_t i = 0; i < c.memberCount; ++i) {
      if (!TypeExtra(member(i).type)) return false;
    }
    if (hasLibrary && !LibraryIndex(c.library)) return false;
    info = static_cast<std::uint32_t>(doc_.classes_.size());
    doc_.classes_.push_back(c);
    // flatClasses_ runs parallel to doc_.classes_, so each class pushed there needs exactly one
    // entry here. A class without members counts as flat.
    bool flat = true;
    for (std::uint32_t i = 0; i < c.memberCount; ++i) {
      flat = flat && member(i).type.type == BinaryType::Primitive;
    }
    flatClasses_.push_back(flat);
    return true;
  }

  // Reads what follows a type code: a primitive code, a class name, or a class name and library
  // id. String, Object, ObjectArray and StringArray have no extra bytes.
  bool TypeExtra(StoredType& t) {
    switch (t.type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        return PrimitiveCode(t.primitive);
      case BinaryType::SystemClass:
        return String(t.className, "a class type name");
      case BinaryType::Class:
        return String(t.className, "a class type name") && LibraryIndex(t.library);
      default:
        return true;
    }
  }

  bool Class(RecordType rt, std::uint32_t depth, std::uint32_t& index) {
    std::int32_t id = 0;
    std::uint32_t info = 0;
    if (!I32(id, "a class record")) return false;
    if (rt == RecordType::ClassWithId) {
      std::int32_t metadataId = 0;
      if (!I32(metadataId, "a ClassWithId record")) return false;
      // A series of objects of one class skips the map lookup. Id 0 is excluded because it is the
      // initial value of lastMetadataId_ and means that nothing is cached.
      if (metadataId == lastMetadataId_ && metadataId != 0) {
        info = lastMetadataInfo_;
      } else {
        auto it = metadata_.find(metadataId);
        if (it == metadata_.end()) {
          return Fail("ClassWithId refers to object id " + std::to_string(metadataId) +
                      ", which is no earlier class record with members");
        }
        info = it->second;
        lastMetadataId_ = metadataId;
        lastMetadataInfo_ = info;
      }
    } else {
      if (!ClassInfo(rt == RecordType::ClassWithMembersAndTypes, info)) return false;
      // The description is registered before the member values are read, so a ClassWithId nested
      // in them can already refer to it. Id 0 is left out here and refused by NewObject below.
      if (id != 0 && !metadata_.emplace(id, info).second) {
        return Fail("object id " + std::to_string(id) + " used twice");
      }
    }
    const Document::StoredClass c = doc_.classes_[info];  // nested records add classes
    std::uint32_t first = static_cast<std::uint32_t>(doc_.memberSlots_.size());
    if (!NewObject(id, ObjectKind::Class, index, info, first, c.memberCount)) return false;
    if (flatClasses_[info]) {
      // Only primitives: nothing nests, the values go straight to the end.
      const Document::StoredMember* members = doc_.members_.data() + c.firstMember;
      // The members pointer stays valid through this loop, because Primitive adds to wide_ but not
      // to members_.
      for (std::uint32_t i = 0; i < c.memberCount; ++i) {
        Slot slot;
        if (!Primitive(members[i].type.primitive, slot)) return false;
        doc_.memberSlots_.push_back(slot);
      }
      return true;
    }
    // All of this object's slots are claimed before any value is read, because nested objects
    // append their own and the block must stay contiguous. With first = 10 and 3 members it takes
    // 10 to 12, and a nested object starts at 13.
    doc_.memberSlots_.resize(first + c.memberCount);
    for (std::uint32_t i = 0; i < c.memberCount; ++i) {
      // The type is copied because a nested record may add a class and reallocate members_ while
      // RecordValue is still using it.
      StoredType type = doc_.members_[c.firstMember + i].type;
      Slot slot;
      bool ok = type.type == BinaryType::Primitive ? Primitive(type.primitive, slot)
                                                   : RecordValue(type, depth, false, slot);
      if (!ok) return false;
      // The slot is looked up by index after the call, since nested objects may have grown
      // memberSlots_.
      doc_.memberSlots_[first + i] = slot;
    }
    return true;
  }

  bool Array(RecordType rt, std::uint32_t depth, std::uint32_t& index) {
    std::int32_t id = 0, length = 0;
    StoredType element;
    if (!I32(id, "an array record")) return false;
    if (rt == RecordType::BinaryArray) {
      std::uint8_t kind = 0;
      std::int32_t rank = 0;
      if (!U8(kind, "a BinaryArray")) return false;
      if (kind != static_cast<std::uint8_t>(BinaryArrayType::Single)) {
        return Fail("array kind " + std::to_string(kind) +
                    " is not supported (single-dimension arrays only)");
      }
      if (!I32(rank, "a BinaryArray")) return false;
      if (rank != 1) return Fail("array of rank " + std::to_string(rank) + " is not supported");
      if (!I32(length, "a BinaryArray")) return false;
      std::uint8_t code = 0;
      if (!U8(code, "a BinaryArray")) return false;
      if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
        return Fail("binary type code " + std::to_string(code) + " is not defined");
      }
      element.type = static_cast<BinaryType>(code);
      if (element.type == BinaryType::Primitive) {
        return Fail("primitive arrays are not supported");
      }
      if (!TypeExtra(element)) return false;
    } else {
      if (!I32(length, "an array record")) return false;
      element.type = rt == RecordType::ArraySingleObject ? BinaryType::Object : BinaryType::String;
    }
    // The length is not compared with the bytes left, because a null run of a few bytes can stand
    // for very many elements. Nothing is allocated from it; slots are added only as records are
    // read.
    if (length < 0) return Fail("negative array length " + std::to_string(length));
    if (!NewObject(id, ObjectKind::Array, index)) return false;
    // Elements can be appended one by one and still be contiguous, because RecordValue refuses
    // inline arrays, so nothing nested adds to arraySlots_ in between.
    std::uint32_t first = static_cast<std::uint32_t>(doc_.arraySlots_.size());
    doc_.objects_[index].info = static_cast<std::uint32_t>(doc_.elementTypes_.size());
    doc_.objects_[index].first = first;
    doc_.elementTypes_.push_back(element);
    // Counts elements, not slots. For length 5, a reference, a run of 3 and a null take it to 1, 4
    // and 5 and leave 3 slots.
    std::int64_t filled = 0;
    while (filled < length) {
      Slot slot;
      if (!RecordValue(element, depth, true, slot)) return false;
      std::int64_t n = slot.kind == Value::Kind::NullRun ? slot.payload : 1;
      if (n > length - filled) {
        return Fail("run of " + std::to_string(n) + " nulls passes the end of an array of " +
                    std::to_string(length));
      }
      filled += n;
      // A run of zero nulls is read but leaves no slot.
      if (n > 0) doc_.arraySlots_.push_back(slot);
    }
    // Known only now, since runs make the number of slots smaller than the length.
    doc_.objects_[index].count = static_cast<std::uint32_t>(doc_.arraySlots_.size() - first);
    return true;
  }

  // A member value or array element that is written as a record.
  bool RecordValue(const StoredType& type, std::uint32_t depth, bool inArray, Slot& out) {
    std::uint8_t rt = 0;
    // Library records may stand directly before the record that holds the value, so they are taken
    // in until another type appears.
    while (true) {
      if (!U8(rt, "a member value")) return false;
      if (rt != static_cast<std::uint8_t>(RecordType::BinaryLibrary)) break;
      if (!Library()) return false;
    }
    std::uint8_t allowed = Allowed(type.type);
    auto mismatch = [&](const char* found) {
      return Fail(std::string(found) + " where a " + BinaryTypeName(type.type) +
                  " value is declared");
    };
    // A default slot is a null, so the ObjectNull case has nothing more to set.
    out = Slot{};
    switch (static_cast<RecordType>(rt)) {
      case RecordType::ObjectNull:
        return true;
      case RecordType::ObjectNullMultiple256:
      case RecordType::ObjectNullMultiple: {
        // A run stands for several elements, while a member has exactly one slot.
        if (!inArray) return Fail("null run outside an array");
        std::uint64_t n = 0;
        // The two null run records differ only in the width of the count: 4 bytes here, 1 byte for
        // ObjectNullMultiple256.
        bool wide = rt == static_cast<std::uint8_t>(RecordType::ObjectNullMultiple);
        if (!Bits(wide ? 4 : 1, n, "a null run")) return false;
        if (wide && n > 0x7FFFFFFFu) return Fail("negative null count");
        out.kind = Value::Kind::NullRun;
        out.payload = static_cast<std::uint32_t>(n);
        return true;
      }
      case RecordType::MemberReference: {
        std::int32_t id = 0;
        if (!I32(id, "a MemberReference")) return false;
        if (id == 0) return Fail("reference to object id 0");
        out.kind = Value::Kind::Object;
        // For a member declared String this gives 0x80 | 2 | (1 << 3) = 0x8A, from which Finish
        // gets the type back as (0x8A >> 3) & 7 = 1.
        out.expect = static_cast<std::uint8_t>(
            kPending | allowed | (static_cast<std::uint8_t>(type.type) << kDeclaredShift));
        out.payload = static_cast<std::uint32_t>(id);
        return true;
      }
      case RecordType::MemberPrimitiveTyped: {
        // Only a member declared Object can hold a primitive that carries its own type code; one
        // declared Primitive is read without a record.
        if (type.type != BinaryType::Object) return mismatch("a typed primitive");
        PrimitiveType p = PrimitiveType::None;
        return PrimitiveCode(p) && Primitive(p, out);
      }
      case RecordType::BinaryObjectString:
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes: {
        bool isString = rt == static_cast<std::uint8_t>(RecordType::BinaryObjectString);
        if (!(allowed & (isString ? kMayBeString : kMayBeClass))) {
          return mismatch(isString ? "a string" : "a class record");
        }
        std::uint32_t object = 0;
        if (!Object(rt, depth + 1, object)) return false;
        // Marks a class record written in place of the value, so that it can be told from one
        // reached by reference. The flag is set through the index after Object returns, since
        // reading nested records may add objects.
        if (!isString) doc_.objects_[object].inlineValue = true;
        out.kind = Value::Kind::Object;
        // The index is already known, so expect stays 0 and Finish has no id to resolve in this
        // slot.
        out.payload = object;
        return true;
      }
      case RecordType::BinaryArray:
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString:
      case RecordType::ArraySinglePrimitive:
        return Fail("array written inline in a member; arrays must be records of their own");
      default:
        return Fail(std::string("unexpected ") + RecordTypeName(rt) + " record in a member value");
    }
  }

  // What an object of the document is, as refusals name it.
  const char* Found(std::uint32_t object) const {
    switch (doc_.objects_[object].kind) {
      case ObjectKind::Class:
        return "a class record";
      case ObjectKind::String:
        return "a string";
      case ObjectKind::Array:
        break;
    }
    // For an array, info indexes elementTypes_, but for a class it indexes classes_, so the other
    // kinds must have returned by now.
    switch (doc_.elementTypes_[doc_.objects_[object].info].type) {
      case BinaryType::String:
        return "an array of strings";
      case BinaryType::Object:
        return "an array of objects";
      default:
        return "an array of class records";
    }
  }
  // A member declared as an array of strings or of objects holds exactly such an array.
  bool ArrayFits(BinaryType declared, std::uint32_t object) const {
    // The kind itself is tested by the caller through KindBit; this function only narrows down
    // which arrays fit.
    if (doc_.objects_[object].kind != ObjectKind::Array) return true;
    const BinaryType elements = doc_.elementTypes_[doc_.objects_[object].info].type;
    if (declared == BinaryType::StringArray) return elements == BinaryType::String;
    if (declared == BinaryType::ObjectArray) return elements == BinaryType::Object;
    return true;
  }

  bool Finish() {
    // Reading is over, so errors from here on are reported at the end of the stream.
    recordStart_ = size_;
    if (nullRoot_) {
      doc_.root_ = kNone;
      return true;
    }
    if (rootId_ == 0) return Fail("the header names no root object");
    // Find depends on the tables built here, so this must come before any lookup.
    if (!IndexIds()) return false;
    doc_.root_ = Find(rootId_);
    if (doc_.root_ == kNone) {
      return Fail("root object id " + std::to_string(rootId_) + " is not in the stream");
    }
    // Writers put a referenced object after its holder; only a reference back to an earlier
    // object that can hold references can close a cycle, and only then is the graph walked.
    bool backward = false;
    for (std::uint32_t object = 0; object < doc_.objects_.size(); ++object) {
      const Document::StoredObject o = doc_.objects_[object];
      if (o.kind == ObjectKind::String) continue;
      // Class objects and arrays keep their slots in separate pools, and first and count are
      // meaningful only in the pool of the object's kind.
      PagedVector<Slot>& slots = o.kind == ObjectKind::Array ? doc_.arraySlots_ : doc_.memberSlots_;
      for (std::uint32_t i = o.first; i < o.first + o.count; ++i) {
        Slot& s = slots[i];
        if (s.kind != Value::Kind::Object) continue;
        if (s.expect & kPending) {
          std::int32_t id = static_cast<std::int32_t>(s.payload);
          std::uint32_t target = Find(id);
          if (target == kNone) {
            return Fail("reference to object id " + std::to_string(id) +
                        ", which the stream does not hold");
          }
          const auto declared = static_cast<BinaryType>((s.expect >> kDeclaredShift) & 7);
          if (!(s.expect & KindBit(doc_.objects_[target].kind)) || !ArrayFits(declared, target)) {
            return Fail(std::string(Found(target)) + " where a " + BinaryTypeName(declared) +
                        " value is declared (reference to object id " + std::to_string(id) + ")");
          }
          // From here the slot looks like that of an inline object: payload is an object index and
          // nothing is pending.
          s.payload = target;
          s.expect = 0;
        }
        // Equality covers an object that refers to itself. Strings hold no references, so sharing
        // an earlier one does not call for the walk.
        if (s.payload <= object && doc_.objects_[s.payload].kind != ObjectKind::String) {
          backward = true;
        }
      }
    }
    return !backward || Acyclic();
  }

  // Object id -> index: a direct table when the ids are dense (as every writer numbers them), a
  // sorted index otherwise. Duplicates are found on the way.
  bool IndexIds() {
    std::uint32_t n = static_cast<std::uint32_t>(doc_.objects_.size());
    // Both tables stay empty, so Find returns kNone for any id.
    if (n == 0) return true;
    // The bounds are 64-bit because the distance between a very negative and a very large id does
    // not fit in 32 bits.
    std::int64_t lo = doc_.objects_[0].id, hi = lo;
    for (std::uint32_t i = 0; i < n; ++i) {
      lo = std::min<std::int64_t>(lo, doc_.objects_[i].id);
      hi = std::max<std::int64_t>(hi, doc_.objects_[i].id);
    }
    auto duplicate = [&](std::uint32_t object) {
      return Fail("object id " + std::to_string(doc_.objects_[object].id) + " used twice");
    };
    // Keeps the table proportional to the number of objects. With 10 objects the limit is 84: ids
    // 1 to 10 span 9 and use the table, while ids spread over 1000 are sorted instead.
    if (hi - lo < 2 * std::int64_t{n} + 64) {
      firstId_ = lo;
      table_.assign(static_cast<std::size_t>(hi - lo + 1), kNone);
      for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t& entry = table_[static_cast<std::size_t>(doc_.objects_[i].id - lo)];
        if (entry != kNone) return duplicate(i);
        entry = i;
      }
      return true;
    }
    sorted_.resize(n);
    std::iota(sorted_.begin(), sorted_.end(), 0u);
    std::sort(sorted_.begin(), sorted_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return doc_.objects_[a].id < doc_.objects_[b].id;
    });
    // After sorting, equal ids are neighbours, so comparing adjacent entries finds every
    // duplicate.
    for (std::uint32_t i = 1; i < n; ++i) {
      if (doc_.objects_[sorted_[i]].id == doc_.objects_[sorted_[i - 1]].id) {
        return duplicate(sorted_[i]);
      }
    }
    return true;
  }

  // Returns kNone for an unknown id, whether it lies outside the table, in a gap inside it, or is
  // absent from the sorted index.
  std::uint32_t Find(std::int32_t id) const {
    if (!table_.empty()) {
      std::int64_t at = std::int64_t{id} - firstId_;
      return at >= 0 && at < static_cast<std::int64_t>(table_.size())
                 ? table_[static_cast<std::size_t>(at)]
                 : kNone;
    }
    auto it =
        std::lower_bound(sorted_.begin(), sorted_.end(), id,
                         [&](std::uint32_t a, std::int32_t v) { return doc_.objects_[a].id < v; });
    return it != sorted_.end() && doc_.objects_[*it].id == id ? *it : kNone;
  }

  // Depth-first walk from the root; meeting an object that is still being walked is a cycle.
  bool Acyclic() {
    enum : std::uint8_t { kUnseen, kOpen, kDone };
    std::vector<std::uint8_t> state(doc_.objects_.size(), kUnseen);
    // An explicit stack is used because a chain of references can be much longer than maxDepth,
    // which limits only inline nesting.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;  // object, next slot
    auto slotOf = [&](std::uint32_t object, std::uint32_t i) -> const Slot& {
      const Document::StoredObject& o = doc_.objects_[object];
      return o.kind == ObjectKind::Array ? doc_.arraySlots_[o.first + i]
                                         : doc_.memberSlots_[o.first + i];
    };
    auto children = [&](std::uint32_t object) {
      const Document::StoredObject& o = doc_.objects_[object];
      // A string's count is its size in bytes, not a number of slots, so it must not be walked.
      return o.kind == ObjectKind::String ? 0u : o.count;
    };
    state[doc_.root_] = kOpen;
    stack.emplace_back(doc_.root_, 0);
    while (!stack.empty()) {
      // These names refer into the top stack entry, so next++ saves the progress there. They
      // dangle after pop_back or emplace_back, and neither is used after those calls.
      auto& [object, next] = stack.back();
      if (next == children(object)) {
        state[object] = kDone;
        stack.pop_back();
        continue;
      }
      const Slot& s = slotOf(object, next++);
      if (s.kind != Value::Kind::Object) continue;
      std::uint32_t child = s.payload;
      if (state[child] == kOpen) {
        return Fail("reference cycle through object id " + std::to_string(doc_.objects_[child].id));
      }
      // An object already marked done is skipped: two holders may share it without forming a
      // cycle, and its slots need only one walk.
      if (state[child] == kUnseen) {
        state[child] = kOpen;
        stack.emplace_back(child, 0);
      }
    }
    return true;
  }

  Document doc_;
  ReaderLimits limits_;
  // Points into doc_.text_, so it is valid only while the document stays in this parser.
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::size_t recordStart_ = 0;
  std::string error_;
  std::int32_t rootId_ = 0;
  bool nullRoot_ = false;
  std::unordered_map<std::int32_t, std::uint32_t> libraries_;
  // Object id of a class record that carried a description, to its index in doc_.classes_. Ids of
  // ClassWithId records are not entered, so such a record cannot serve as the source of a
  // description.
  std::unordered_map<std::int32_t, std::uint32_t> metadata_;
  std::int32_t lastMetadataId_ = 0;
  std::uint32_t lastMetadataInfo_ = 0;
  std::vector<std::uint8_t> flatClasses_;  // per class: every member is a primitive
  // Indexed by object id minus firstId_; left empty when the ids are sparse, which is how Find
  // knows to use sorted_.
  std::vector<std::uint32_t> table_;
  std::int64_t firstId_ = 0;
  std::vector<std::uint32_t> sorted_;
};

}  // namespace detail

// The input is taken by value and becomes the document's text buffer, so a caller that moves its
// string in avoids a copy. error may be null, and it is written only on failure.
std::optional<Document> Reader::Read(std::string bytes, std::string* error,
                                     const ReaderLimits& limits) {
  detail::StreamParser parser(std::move(bytes), limits);
  if (!parser.Run()) {
    if (error) *error = parser.error();
    return std::nullopt;
  }
  return parser.Take();
}

}  // namespace nrbf
