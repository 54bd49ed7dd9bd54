#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "nrbf/Document.h"

namespace nrbf {

// Bounds that no stream can talk the reader out of. Lengths and counts inside a stream are also
// checked against the bytes that remain, so memory stays proportional to the input.
struct ReaderLimits {
  std::size_t maxBytes = std::size_t{64} << 20;
  std::uint32_t maxObjects = std::uint32_t{1} << 22;
  std::uint32_t maxDepth = 32;  // records nested inline in members of records
};

// Strict decoder of one stream into a Document. It accepts every arrangement a conforming writer
// may give the shapes that save files hold: full class records and ClassWithId records reusing
// earlier descriptions, objects inline or referenced (forward references included), single nulls
// and compressed null runs, single-dimension object arrays as BinaryArray, ArraySingleObject or
// ArraySingleString, BinaryLibrary records wherever they precede their first use.
//
// It rejects, with a message that names the rule and the byte offset: a foreign or truncated
// stream, unknown or unsupported record types (method calls, class records without member types,
// primitive and multi-dimensional arrays, Char and Decimal values), zero, duplicate or dangling
// object ids, undeclared libraries, ClassWithId without an earlier description, values that do
// not fit their declared member type, booleans other than 0 or 1, arrays written inline inside a
// member, null runs that overflow their array, reference cycles, bytes after MessageEnd, and
// anything beyond the limits.
class Reader {
 public:
  // The document keeps `bytes`: its names and texts are views of them.
  static std::optional<Document> Read(std::string bytes, std::string* error,
                                      const ReaderLimits& limits = {});
};

}  // namespace nrbf
