#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "nrbf/Document.h"
#include "nrbf/Reader.h"
#include "nrbf/StoredFields.h"
#include "nrbf/Surrogate.h"

namespace nrbf {

// Writes C++ values as object streams and reads them back, checking the recorded type.
//
// Recorded names: a stored record type R is the class R::kStoredName in this formatter's library;
// a std::vector<R> is the class `<library>.List`1[[<R::kStoredName>]]` in the same library, with
// the members `_items` (Class `<R::kStoredName>[]`: an array whose length is the list's capacity,
// slots past the count null), `_size` and `_version` (Int32); surrogated types carry the name
// they were registered under. The capacity and modification counter are those of a list built by
// appending the elements one by one (capacity 0, then 4, doubling).
//
// Reading maps members by name, so member order is free, but every field must be present with
// its exact primitive type and no member may be left over.
class BinaryFormatter {
 public:
  explicit BinaryFormatter(std::string libraryName) : libraryName_(std::move(libraryName)) {}

  void SetSurrogateSelector(std::shared_ptr<const SurrogateSelector> selector) {
    selector_ = std::move(selector);
  }
  const SurrogateSelector* surrogateSelector() const { return selector_.get(); }
  const std::string& libraryName() const { return libraryName_; }
  ReaderLimits& limits() { return limits_; }
  const ReaderLimits& limits() const { return limits_; }

  template <class T>
  std::string ListTypeName() const {
    return ListTypeName(T::value_type::kStoredName);
  }
  std::string ListTypeName(std::string_view elementName) const {
    return libraryName_ + ".List`1[[" + std::string(elementName) + "]]";
  }

  // The document of `value`, or nothing (with `error`) when a type in it has no mapping.
  template <class T>
  std::optional<Document> ToDocument(const T& value, std::string* error = nullptr) const;
  // The root of `doc` as a T. Nothing when the root is null (and `error` is left empty) or when
  // it does not make a T (and `error` says why).
  template <class T>
  std::optional<T> FromDocument(const Document& doc, std::size_t inputBytes,
                                std::string* error = nullptr) const;

  // The stream of `value`: the bytes Writer::Write(*ToDocument(value)) gives, written straight from
  // the value (saving is on the main thread, in the pause and quit notifications).
  template <class T>
  std::optional<std::string> Serialize(const T& value, std::string* error = nullptr) const;
  template <class T>
  std::optional<T> Deserialize(std::string bytes, std::string* error = nullptr) const {
    std::size_t size = bytes.size();
    std::optional<Document> doc = Reader::Read(std::move(bytes), error, limits_);
    if (!doc) return std::nullopt;
    return FromDocument<T>(*doc, size, error);
  }

 private:
  std::string libraryName_;
  std::shared_ptr<const SurrogateSelector> selector_;
  ReaderLimits limits_;
};

}  // namespace nrbf

// The templates behind Serialize, ToDocument and FromDocument.
#include "nrbf/detail/DocumentDecoder.h"
#include "nrbf/detail/DocumentEncoder.h"
#include "nrbf/detail/StreamEncoder.h"

namespace nrbf {

template <class T>
std::optional<std::string> BinaryFormatter::Serialize(const T& value, std::string* error) const {
  static_assert(!PrimitiveValue<T>, "a stream's root is a record, a list or a text");
  detail::StreamEncoder encoder(*this);
  std::string bytes;
  if (!encoder.Run(value, bytes)) {
    if (error) *error = encoder.error();
    return std::nullopt;
  }
  return bytes;
}

template <class T>
std::optional<Document> BinaryFormatter::ToDocument(const T& value, std::string* error) const {
  static_assert(!PrimitiveValue<T>, "a stream's root is a record, a list or a text");
  Document doc;
  detail::DocumentEncoder encoder(*this, doc);
  Value root;
  if (!encoder.Encode(value, root)) {
    if (error) *error = encoder.error();
    return std::nullopt;
  }
  doc.SetRoot(root.object());
  return doc;
}

template <class T>
std::optional<T> BinaryFormatter::FromDocument(const Document& doc, std::size_t inputBytes,
                                               std::string* error) const {
  static_assert(!PrimitiveValue<T>, "a stream's root is a record, a list or a text");
  if (error) error->clear();
  if (doc.root() == kNone) return std::nullopt;
  detail::DocumentDecoder decoder(*this, doc, 4 * inputBytes + (std::size_t{1} << 20));
  T value{};
  if (!decoder.DecodeRoot(value)) {
    if (error) *error = decoder.error();
    return std::nullopt;
  }
  return value;
}

}  // namespace nrbf
