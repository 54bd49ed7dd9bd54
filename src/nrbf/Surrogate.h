#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "nrbf/Value.h"

namespace nrbf {

// The context a formatter hands to surrogates. Save files have one purpose, so it carries
// nothing; it is kept so that surrogates have the shape every such mapping has.
struct StreamingContext {};

// The class name and library that streams record for a type.
struct StoredTypeName {
  std::string typeName;
  std::string libraryName;
};

// The members of one value as a surrogate puts them into, or reads them back from, a class
// record. Members are primitives (surrogates map flat value types such as vectors). Names are
// views: the strings they view must outlive the info.
class SerializationInfo {
 public:
  template <PrimitiveValue T>
  void AddValue(std::string_view name, T value) {
    members_.emplace_back(name, Value::Of(value));
  }
  void AddValue(std::string_view name, Value value) { members_.emplace_back(name, value); }

  // The member as T, or nothing when it is missing or of another primitive type; a failed
  // lookup is remembered for the error message of the caller.
  template <PrimitiveValue T>
  std::optional<T> Get(std::string_view name) const {
    for (const auto& [n, v] : members_) {
      if (n != name) continue;
      if (v.kind() == Value::Kind::Primitive && v.primitive() == PrimitiveOf<T>::value) {
        return v.template As<T>();
      }
      Remember(name, "is not of the expected type");
      return std::nullopt;
    }
    Remember(name, "is missing");
    return std::nullopt;
  }
  std::optional<float> GetSingle(std::string_view name) const { return Get<float>(name); }

  std::size_t memberCount() const { return members_.size(); }
  std::string_view memberName(std::size_t i) const { return members_[i].first; }
  Value memberValue(std::size_t i) const { return members_[i].second; }
  const std::string& error() const { return error_; }

 private:
  void Remember(std::string_view name, const char* what) const {
    if (error_.empty()) error_ = "member '" + std::string(name) + "' " + what;
  }

  std::vector<std::pair<std::string_view, Value>> members_;
  mutable std::string error_;
};

class SurrogateSelector;

// Maps values of one type to and from the members of a class record.
class SerializationSurrogate {
 public:
  virtual ~SerializationSurrogate() = default;
  // Puts the members of `obj` into `info`.
  virtual void GetObjectData(const std::any& obj, SerializationInfo& info,
                             StreamingContext context) const = 0;
  // Returns a new value built from the members of `info`; `obj` is a value of the mapped type.
  // An empty result means the members do not make such a value.
  virtual std::any SetObjectData(const std::any& obj, const SerializationInfo& info,
                                 StreamingContext context,
                                 const SurrogateSelector* selector) const = 0;
};

// Which surrogate stands in for which type, and under which recorded name.
class SurrogateSelector {
 public:
  struct Entry {
    StoredTypeName name;
    std::shared_ptr<const SerializationSurrogate> surrogate;
  };

  void AddSurrogate(std::type_index type, StoredTypeName name,
                    std::shared_ptr<const SerializationSurrogate> surrogate);
  template <class T>
  void AddSurrogate(StoredTypeName name, std::shared_ptr<const SerializationSurrogate> surrogate) {
    AddSurrogate(std::type_index(typeid(T)), std::move(name), std::move(surrogate));
  }
  const Entry* GetSurrogate(std::type_index type) const;

 private:
  std::vector<std::pair<std::type_index, Entry>> entries_;
};

}  // namespace nrbf
