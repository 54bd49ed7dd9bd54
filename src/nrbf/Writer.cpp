/*
 * Turns a Document into the bytes of one stream: header, records, end mark. The root is numbered
 * and queued first; WriteValue then either puts a value in place or gives it an id, queues it and
 * writes a reference, so Run works through the queue until no object is left. Ids are shared
 * state: a nonzero entry means that later uses refer back to it. Libraries and class descriptions
 * are written once, before the records that depend on them.
 */
#include "nrbf/Writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace nrbf {
namespace {

// Inline values nest no deeper than this; deeper ones become records of their own, which every
// reader takes and which keeps the writer's recursion bounded.
constexpr int kMaxInlineDepth = 16;

class Encoder {
 public:
  // The tables have one slot per document index, with 0 meaning that no id has been given yet. The
  // document is held by reference and must outlive the encoder.
  explicit Encoder(const Document& doc)
      : doc_(doc),
        ids_(doc.objectCount(), 0),
        libraryIds_(doc.libraryCount(), 0),
        metadataIds_(doc.classCount(), 0),
        rawSizes_(doc.classCount()) {}

  std::string Run() {
    // A first guess at the size; Room grows the buffer when it falls short.
    out_.resize(256 + doc_.objectCount() * 16);
    std::uint32_t root = doc_.root();
    Byte(RecordType::SerializedStreamHeader);
    // The root id is written as a literal 1, which holds because the root takes the first value of
    // nextId_ below.
    Int32(root == kNone ? 0 : 1);
    Int32(-1);
    Int32(1);
    Int32(0);
    if (root == kNone) {
      Byte(RecordType::ObjectNull);
    } else {
      ids_[root] = nextId_++;
      pending_.push_back(root);
      // Loops by index because WriteObject may append to pending_ and reallocate it, which would
      // invalidate iterators.
      for (std::size_t next = 0; next < pending_.size(); ++next) WriteObject(pending_[next]);
    }
    Byte(RecordType::MessageEnd);
    // The buffer is longer than what was written, so the unused tail is cut off.
    out_.resize(used_);
    return std::move(out_);
  }

 private:
  // Output goes through a cursor into a buffer grown ahead, so that each value costs a few stores
  // rather than a call into the string.
  char* Room(std::size_t n) {
    // Growing may move the buffer, so a pointer from Room is good only until the next call.
    if (out_.size() - used_ < n) out_.resize(std::max(out_.size() * 2, used_ + n + 256));
    char* at = out_.data() + used_;
    used_ += n;
    return at;
  }
  void Byte(RecordType t) { *Room(1) = static_cast<char>(t); }
  void Byte(std::uint8_t b) { *Room(1) = static_cast<char>(b); }
  void Int32(std::int32_t v) { Raw(static_cast<std::uint32_t>(v), 4); }
  void Raw(std::uint64_t bits, int size) {
    char* at = Room(static_cast<std::size_t>(size));
    // Shifting gives little-endian output on any host: 300 as four bytes is 2C 01 00 00.
    for (int i = 0; i < size; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  }
  // The length prefix holds seven bits per byte, lowest first, with the high bit set while more
  // follow: 300 becomes AC 02. An empty string still writes one zero byte.
  void String(std::string_view s) {
    std::uint32_t n = static_cast<std::uint32_t>(s.size());
    do {
      std::uint8_t b = n & 0x7F;
      n >>= 7;
      if (n) b |= 0x80;
      Byte(b);
    } while (n);
    if (!s.empty()) std::memcpy(Room(s.size()), s.data(), s.size());
  }

  // Library ids come from the same counter as object ids, so the two never collide. This writes a
  // whole record, so call it before starting the record that names the library.
  void EnsureLibrary(std::uint32_t library) {
    if (library == kNone || libraryIds_[library] != 0) return;
    libraryIds_[library] = nextId_++;
    Byte(RecordType::BinaryLibrary);
    Int32(libraryIds_[library]);
    String(doc_.libraryName(library));
  }

  void TypeCode(const TypeInfo& t) { Byte(static_cast<std::uint8_t>(t.type)); }
  // For a Class type the library must already have its id, so EnsureLibrary comes first.
  void TypeExtra(const TypeInfo& t) {
    switch (t.type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray:
        Byte(static_cast<std::uint8_t>(t.primitive));
        break;
      case BinaryType::SystemClass:
        String(t.className);
        break;
      case BinaryType::Class:
        String(t.className);
        Int32(libraryIds_[t.library]);
        break;
      default:
        break;
    }
  }

  void WriteObject(std::uint32_t object) {
    switch (doc_.kind(object)) {
      case ObjectKind::String:
        Byte(RecordType::BinaryObjectString);
        Int32(ids_[object]);
        String(doc_.text(object));
        break;
      case ObjectKind::Class:
        WriteClass(object);
        break;
      case ObjectKind::Array:
        WriteArray(object);
        break;
    }
  }

  void WriteClass(std::uint32_t object) {
    std::uint32_t info = doc_.classInfo(object);
    std::uint32_t count = doc_.memberCount(info);
    // Tests for nonzero rather than positive, because a class first described by an inline value
    // has a negative metadata id.
    if (metadataIds_[info] != 0) {
      Byte(RecordType::ClassWithId);
      Int32(ids_[object]);
      Int32(metadataIds_[info]);
    } else {
      std::uint32_t library = doc_.classLibrary(info);
      EnsureLibrary(library);
      for (std::uint32_t i = 0; i < count; ++i) {
        TypeInfo t = doc_.memberType(info, i);
        if (t.type == BinaryType::Class) EnsureLibrary(t.library);
      }
      // Set before the members are written, so that a nested value of the same class can already
      // use the short ClassWithId form.
      metadataIds_[info] = ids_[object];
      Byte(library == kNone ? RecordType::SystemClassWithMembersAndTypes
                            : RecordType::ClassWithMembersAndTypes);
      Int32(ids_[object]);
      String(doc_.className(info));
      Int32(static_cast<std::int32_t>(count));
      for (std::uint32_t i = 0; i < count; ++i) String(doc_.memberName(info, i));
      for (std::uint32_t i = 0; i < count; ++i) TypeCode(doc_.memberType(info, i));
      for (std::uint32_t i = 0; i < count; ++i) TypeExtra(doc_.memberType(info, i));
      if (library != kNone) Int32(libraryIds_[library]);
    }
    // The reference stays valid while WriteValue recurses: rawSizes_ itself never grows, and an
    // entry already filled is not resized again.
    const std::vector<std::int8_t>& sizes = RawSizes(info);
    for (std::uint32_t i = 0; i < count; ++i) {
      Value v = doc_.member(object, i);
      if (sizes[i] > 0) {
        Raw(v.bits(), sizes[i]);
      } else {
        WriteValue(v);
      }
    }
  }

  // Byte size of each member written raw (primitives), 0 for members written as records; per
  // class, since a list writes the same class many times.
  const std::vector<std::int8_t>& RawSizes(std::uint32_t info) {
    std::vector<std::int8_t>& sizes = rawSizes_[info];
    std::uint32_t count = doc_.memberCount(info);
    if (sizes.size() != count) {
      sizes.resize(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        sizes[i] = static_cast<std::int8_t>(PrimitiveSize(doc_.memberPrimitive(info, i)));
      }
    }
    return sizes;
  }

  void WriteArray(std::uint32_t object) {
    TypeInfo element = doc_.elementType(object);
    std::int64_t length = doc_.arrayLength(object);
    if (element.type == BinaryType::Object || element.type == BinaryType::String) {
      Byte(element.type == BinaryType::Object ? RecordType::ArraySingleObject
                                              : RecordType::ArraySingleString);
      Int32(ids_[object]);
      Int32(static_cast<std::int32_t>(length));
    } else {
      if (element.type == BinaryType::Class) EnsureLibrary(element.library);
      Byte(RecordType::BinaryArray);
      Int32(ids_[object]);
      Byte(static_cast<std::uint8_t>(BinaryArrayType::Single));
      // The number of dimensions, followed by the length of that one dimension.
      Int32(1);
      Int32(static_cast<std::int32_t>(length));
      TypeCode(element);
      TypeExtra(element);
    }
    // Neighbouring nulls are merged before writing: a null, a run of 3 and another null come out
    // as one run of 5.
    std::int64_t nulls = 0;
    for (std::uint32_t i = 0; i < doc_.slotCount(object); ++i) {
      Value v = doc_.slot(object, i);
      if (v.kind() == Value::Kind::Null || v.kind() == Value::Kind::NullRun) {
        nulls += v.nullCount();
        continue;
      }
      FlushNulls(nulls);
      WriteValue(v);
    }
    // Writes the nulls that end the array, which no later value would flush.
    FlushNulls(nulls);
  }

  // Picks the shortest record for the count: 1 takes one byte, 255 takes two, 256 takes five.
  // Counts above the Int32 maximum are split over several records. The caller's counter ends at
  // zero, ready for the next run.
  void FlushNulls(std::int64_t& nulls) {
    while (nulls > 0) {
      std::int64_t n = std::min<std::int64_t>(nulls, std::numeric_limits<std::int32_t>::max());
      if (n == 1) {
        Byte(RecordType::ObjectNull);
      } else if (n < 256) {
        Byte(RecordType::ObjectNullMultiple256);
        Byte(static_cast<std::uint8_t>(n));
      } else {
        Byte(RecordType::ObjectNullMultiple);
        Int32(static_cast<std::int32_t>(n));
      }
      nulls -= n;
    }
  }

  // A member value or array element that is not a raw primitive.
  void WriteValue(Value v) {
    switch (v.kind()) {
      // A run counts as one null here; WriteArray takes runs out before calling.
      case Value::Kind::Null:
      case Value::Kind::NullRun:
        Byte(RecordType::ObjectNull);
        return;
      case Value::Kind::Primitive:
        Byte(RecordType::MemberPrimitiveTyped);
        Byte(static_cast<std::uint8_t>(v.primitive()));
        Raw(v.bits(), PrimitiveSize(v.primitive()));
        return;
      case Value::Kind::Object:
        break;
    }
    std::uint32_t object = v.object();
    // An id means the object is written, being written or queued, so a reference is enough. This
    // also ends the recursion on cycles.
    if (ids_[object] != 0) {
      Byte(RecordType::MemberReference);
      Int32(ids_[object]);
    } else if (doc_.kind(object) == ObjectKind::String) {
      // The id must be set before WriteObject, which writes it into the record.
      ids_[object] = nextId_++;
      WriteObject(object);
    } else if (doc_.kind(object) == ObjectKind::Class && doc_.inlineValue(object) &&
               inlineDepth_ < kMaxInlineDepth) {
      // Inline values count down from -1, apart from the ids of other objects. Sixteen levels may
      // nest; a seventeenth falls through to the queue below.
      ids_[object] = nextInlineId_--;
      ++inlineDepth_;
      WriteObject(object);
      --inlineDepth_;
    } else {
      // The id is given now, so the reference can point forward to a record that Run writes later.
      ids_[object] = nextId_++;
      pending_.push_back(object);
      Byte(RecordType::MemberReference);
      Int32(ids_[object]);
    }
  }

  const Document& doc_;
  std::string out_;
  std::size_t used_ = 0;
  std::vector<std::int32_t> ids_;
  std::vector<std::int32_t> libraryIds_;
  std::vector<std::int32_t> metadataIds_;
  std::vector<std::vector<std::int8_t>> rawSizes_;
  std::vector<std::uint32_t> pending_;  // breadth first: written in order
  // Starts at 1 because 0 marks an object or library without an id.
  std::int32_t nextId_ = 1;
  std::int32_t nextInlineId_ = -1;
  int inlineDepth_ = 0;
};

}  // namespace

std::string Writer::Write(const Document& document) {
  // Each call uses a fresh encoder, since Run moves the buffer out and leaves the id tables
  // filled.
  return Encoder(document).Run();
}

}  // namespace nrbf
