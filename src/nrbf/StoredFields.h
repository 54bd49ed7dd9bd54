#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// How a C++ struct describes itself to the codec. A stored record type declares its recorded
// class name and its stored fields, in declaration order:
//
//   struct SaveableTankProperties {
//     std::int32_t currentTaskIndex = 0;
//     bool isRepaired = false;
//
//     static constexpr std::string_view kStoredName = "Tankworks.SaveableTankProperties";
//     static constexpr auto StoredFields() {
//       return std::tuple{nrbf::Field{"currentTaskIndex",
//       &SaveableTankProperties::currentTaskIndex},
//                         nrbf::Field{"isRepaired", &SaveableTankProperties::isRepaired}};
//     }
//   };
//
// Field types map as follows: bool and the fixed-width integers, float and double to the
// primitive of the same width; std::string to a text (a null text reads as empty) and
// std::optional<std::string> to a text that may be null; another stored
// record to a nested record (by reference); std::vector<R> of a stored record R to a list record;
// any other type to the class record its surrogate makes (see Surrogate.h), written inline.
namespace nrbf {

template <class Owner, class M>
struct Field {
  constexpr Field(std::string_view n, M Owner::*m) : name(n), member(m) {}
  std::string_view name;
  M Owner::*member;
};

template <class T>
concept StoredRecord = std::is_class_v<T> && requires {
  { T::kStoredName } -> std::convertible_to<std::string_view>;
  T::StoredFields();
};

template <class T>
struct IsStoredList : std::false_type {};
template <StoredRecord E>
struct IsStoredList<std::vector<E>> : std::true_type {};

template <class T>
concept StoredList = IsStoredList<T>::value;

// A text member: std::string, or std::optional<std::string> for a text that may be null (as a
// .NET string may), which keeps a null null through a load and a save.
template <class T>
concept TextValue = std::same_as<T, std::string> || std::same_as<T, std::optional<std::string>>;

namespace detail {
template <class T>
constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(T::StoredFields())>;
}  // namespace detail

}  // namespace nrbf
