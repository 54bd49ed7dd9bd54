/*
 * Checks stored values against what the decoder's templates ask for, and hands back the object
 * index, member positions or element count they read through. A record goes through ClassObject
 * and then MapMembers, a list through ListArray, which uses both, and a surrogated value through
 * SurrogateMembers. The methods return false on failure and leave the reason in error_. InMember
 * and InListElement then add the path to it while the calls unwind.
 */
#include "nrbf/BinaryFormatter.h"

namespace nrbf::detail {

// The first message wins, so a later failure cannot hide the original cause. Returning false lets
// callers write return Fail(...).
bool DocumentDecoder::Fail(std::string what) {
  if (error_.empty()) error_ = std::move(what);
  return false;
}

// Depth grows by one per record member and per list element, and a depth equal to the limit still
// passes: with maxDepth 2, the root (0), its member (1) and that member's member (2) decode, and
// the next level fails.
bool DocumentDecoder::TooDeep() {
  return Fail("records nested deeper than " + std::to_string(formatter_.limits().maxDepth));
}

// The match is exact, with no widening: an Int16 stored for an Int32 field ends here, as does a
// null.
bool DocumentDecoder::WrongPrimitive(PrimitiveType expected, Value found) {
  return Fail(std::string("expected ") + PrimitiveTypeName(expected) + ", found " +
              Describe(found));
}

std::string DocumentDecoder::Describe(Value v) const {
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
  // Objects that are neither texts nor arrays reach this point, so the class lookups below apply.
  // A class without a library is shown with an empty library name.
  std::uint32_t info = doc_.classInfo(v.object());
  std::uint32_t library = doc_.classLibrary(info);
  return "a record of class '" + std::string(doc_.className(info)) + "' (library '" +
         (library == kNone ? std::string() : std::string(doc_.libraryName(library))) + "')";
}

// A null becomes an empty string here; Decode handles optional texts itself first, so that they
// keep null apart from empty.
bool DocumentDecoder::DecodeText(Value v, std::string& out) {
  if (v.isNull()) {
    out.clear();
    return true;
  }
  if (v.kind() != Value::Kind::Object || doc_.kind(v.object()) != ObjectKind::String) {
    return Fail("expected a text, found " + Describe(v));
  }
  std::string_view text = doc_.text(v.object());
  // The length is charged before the copy, so a text referenced many times uses up the budget once
  // per reference.
  if (!Charge(text.size())) return false;
  out.assign(text);
  return true;
}

bool DocumentDecoder::ClassObject(Value v, std::string_view name, std::string_view library,
                                  std::uint32_t& object, bool lastingNames) {
  if (v.kind() == Value::Kind::Object && doc_.kind(v.object()) == ObjectKind::Class) {
    std::uint32_t info = doc_.classInfo(v.object());
    // The shortcut compares addresses and lengths, not characters. That holds only while the names
    // stay in place, so a caller with a short-lived name passes lastingNames as false; otherwise
    // reused storage holding another name could match.
    if (lastingNames && info == checkedInfo_ && name.data() == checkedName_.data() &&
        name.size() == checkedName_.size() && library.data() == checkedLibrary_.data() &&
        library.size() == checkedLibrary_.size()) {
      object = v.object();
      return true;
    }
    std::uint32_t lib = doc_.classLibrary(info);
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

// map[i] is the stored position of names[i], so members may come in any order: for _items, _size,
// _version stored as _version, _items, _size the map is 1, 2, 0. Tables are kept per class
// description, so a description must be asked for with the same names each time.
bool DocumentDecoder::MapMembers(std::uint32_t object, std::span<const std::string_view> names,
                                 const std::uint32_t*& map) {
  std::uint32_t info = doc_.classInfo(object);
  if (info == lastMapInfo_ && names.data() == lastMapNames_) {
    map = lastMap_;
    return true;
  }
  auto it = maps_.find(info);
  if (it == maps_.end()) {
    std::string_view className = doc_.className(info);
    // Equal counts, together with finding each distinct name below, rule out extra members.
    if (doc_.memberCount(info) != names.size()) {
      return Fail("class '" + std::string(className) + "' has " +
                  std::to_string(doc_.memberCount(info)) + " members, expected " +
                  std::to_string(names.size()));
    }
    std::vector<std::uint32_t> indexes(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::optional<std::uint32_t> m = doc_.FindMember(info, names[i]);
      if (!m) {
        return Fail("class '" + std::string(className) + "' has no member '" +
                    std::string(names[i]) + "'");
      }
      indexes[i] = *m;
    }
    it = maps_.emplace(info, std::move(indexes)).first;
  }
  // The pointer stays valid while nested records add tables, because an unordered_map does not
  // move its elements when it grows. DecodeRecord relies on this, as it uses its map between
  // nested Decode calls.
  map = it->second.data();
  lastMapInfo_ = info;
  lastMapNames_ = names.data();
  lastMap_ = map;
  return true;
}

bool DocumentDecoder::InMember(std::uint32_t object, std::string_view name) {
  std::string_view className = doc_.className(doc_.classInfo(object));
  // Runs once per level on the way out, so the outermost class ends up first, as in "A.b: list
  // element 2: C.d: expected ...".
  error_ = std::string(className) + "." + std::string(name) + ": " + error_;
  return false;
}

bool DocumentDecoder::ListArray(Value v, std::string_view elementName, std::uint32_t& array,
                                std::int32_t& count) {
  std::uint32_t object = 0;
  if (!ClassObject(v, formatter_.ListTypeName(elementName), formatter_.libraryName(), object,
                   false)) {
    return false;
  }
  static constexpr std::array<std::string_view, 3> names{"_items", "_size", "_version"};
  const std::uint32_t* map = nullptr;
  if (!MapMembers(object, names, map)) return false;
  Value items = doc_.member(object, map[0]);
  Value size = doc_.member(object, map[1]);
  Value version = doc_.member(object, map[2]);
  // The version is checked for its type alone; its value is not used.
  for (Value n : {size, version}) {
    if (n.kind() != Value::Kind::Primitive || n.primitive() != PrimitiveType::Int32) {
      return Fail("list count or version is " + Describe(n) + ", not an Int32");
    }
  }
  if (items.kind() != Value::Kind::Object || doc_.kind(items.object()) != ObjectKind::Array) {
    return Fail("list items are " + Describe(items) + ", not an array");
  }
  array = items.object();
  count = size.As<std::int32_t>();
  std::uint32_t slots = doc_.slotCount(array);
  // The negative test comes first, so the cast sees a valid count. DecodeList reserves space and
  // reads slots by this count, so it must not exceed the slots.
  if (count < 0 || static_cast<std::uint32_t>(count) > slots) {
    return Fail("list count " + std::to_string(count) + " does not fit its array of " +
                std::to_string(doc_.arrayLength(array)));
  }
  // The first count slots must hold objects and the spare ones must not: with count 3 and 4 slots,
  // slots 0 to 2 are objects and slot 3 is not.
  for (std::uint32_t i = 0; i < slots; ++i) {
    bool present = doc_.slot(array, i).kind() == Value::Kind::Object;
    if (present != (i < static_cast<std::uint32_t>(count))) {
      return Fail(present ? "list array holds an element past the list count"
                          : "list element " + std::to_string(i) + " is null");
    }
  }
  return true;
}

bool DocumentDecoder::InListElement(std::int32_t index) {
  error_ = "list element " + std::to_string(index) + ": " + error_;
  return false;
}

// Passes the members on under their stored names and in stored order, without comparing them to an
// expected list, so finding the needed ones is up to the surrogate. On success entry is set, and
// DecodeSurrogated calls through it.
bool DocumentDecoder::SurrogateMembers(Value v, std::type_index type,
                                       const SurrogateSelector::Entry*& entry,
                                       SerializationInfo& members) {
  const SurrogateSelector* selector = formatter_.surrogateSelector();
  entry = selector ? selector->GetSurrogate(type) : nullptr;
  if (!entry) return Fail(std::string("no surrogate is registered for ") + type.name());
  std::uint32_t object = 0;
  if (!ClassObject(v, entry->name.typeName, entry->name.libraryName, object)) return false;
  std::uint32_t info = doc_.classInfo(object);
  for (std::uint32_t i = 0; i < doc_.memberCount(info); ++i) {
    Value m = doc_.member(object, i);
    if (m.kind() != Value::Kind::Primitive) {
      return Fail(entry->name.typeName + " member '" + std::string(doc_.memberName(info, i)) +
                  "' is " + Describe(m) + ", not a primitive");
    }
    members.AddValue(doc_.memberName(info, i), m);
  }
  return true;
}

// Reached when the surrogate's result does not hold the requested type; an error recorded while it
// read the members is appended as the cause.
bool DocumentDecoder::NotRebuilt(const SurrogateSelector::Entry& entry,
                                 const SerializationInfo& members) {
  return Fail(entry.name.typeName + " could not be rebuilt from its members" +
              (members.error().empty() ? std::string() : ": " + members.error()));
}

}  // namespace nrbf::detail
