#pragma once

#include <string>

#include "nrbf/Document.h"

namespace nrbf {

// Encodes a document as one stream: the header, the records of the graph reachable from the
// root, MessageEnd. The layout is the one the widely used writer produces, so that any conforming
// reader takes it:
// - the root is object id 1; objects get ids in the order they are first met, positive for
//   records of their own, negative for inline values (value types), which are written as full
//   or ClassWithId records in the member that holds them (up to 16 deep; deeper ones are records
//   of their own);
// - a class whose description was already written is written as ClassWithId reusing it;
// - a text is written inline (BinaryObjectString) where it is first met, later uses reference it;
// - other objects (records, arrays) are written by reference: a MemberReference in the holder,
//   the object's own record after the holder's, breadth first;
// - arrays of Object or String elements are ArraySingleObject / ArraySingleString, others a
//   single-dimension BinaryArray; consecutive null slots are one ObjectNull, ObjectNullMultiple256
//   or ObjectNullMultiple record;
// - a library is declared (BinaryLibrary, ids from the same counter) right before the first record
//   that names it.
// A document whose root is null is written as RootId 0 and one ObjectNull record.
class Writer {
 public:
  static std::string Write(const Document& document);
};

}  // namespace nrbf
