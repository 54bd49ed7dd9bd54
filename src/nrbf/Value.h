/*
 * Defines the small value that carries one member or array slot of a document. PrimitiveOf ties a
 * C++ type to its format type at compile time, and Of and As use it to move between typed values
 * and a 64-bit pattern. The kind decides which of the other fields count, so callers check kind()
 * first, and primitive() before As. An object is held as an index, not a pointer, so copying a
 * value copies no object.
 */
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "nrbf/Format.h"

namespace nrbf {

// The C++ types that map to a primitive of the format, each to exactly one PrimitiveType.
template <class T>
struct PrimitiveOf {};
template <>
struct PrimitiveOf<bool> : std::integral_constant<PrimitiveType, PrimitiveType::Boolean> {};
template <>
struct PrimitiveOf<std::uint8_t> : std::integral_constant<PrimitiveType, PrimitiveType::Byte> {};
template <>
struct PrimitiveOf<std::int8_t> : std::integral_constant<PrimitiveType, PrimitiveType::SByte> {};
template <>
struct PrimitiveOf<std::int16_t> : std::integral_constant<PrimitiveType, PrimitiveType::Int16> {};
template <>
struct PrimitiveOf<std::uint16_t> : std::integral_constant<PrimitiveType, PrimitiveType::UInt16> {};
template <>
struct PrimitiveOf<std::int32_t> : std::integral_constant<PrimitiveType, PrimitiveType::Int32> {};
template <>
struct PrimitiveOf<std::uint32_t> : std::integral_constant<PrimitiveType, PrimitiveType::UInt32> {};
template <>
struct PrimitiveOf<std::int64_t> : std::integral_constant<PrimitiveType, PrimitiveType::Int64> {};
template <>
struct PrimitiveOf<std::uint64_t> : std::integral_constant<PrimitiveType, PrimitiveType::UInt64> {};
template <>
struct PrimitiveOf<float> : std::integral_constant<PrimitiveType, PrimitiveType::Single> {};
template <>
struct PrimitiveOf<double> : std::integral_constant<PrimitiveType, PrimitiveType::Double> {};

// Holds just for the types specialised above: the primary template has no value member, so a type
// such as std::string is refused at compile time.
template <class T>
concept PrimitiveValue = requires {
  PrimitiveOf<T>::value;
};

// One member value or array slot of a document: null, a run of null array slots, a primitive
// (its little-endian bit pattern, zero-extended), or a reference to an object of the document.
class Value {
 public:
  enum class Kind : std::uint8_t { Null, NullRun, Primitive, Object };

  constexpr Value() = default;
  static constexpr Value Null() { return {}; }
  // The count travels in index_, the field that Object uses for its index, so object() on a run
  // would return the count.
  static constexpr Value NullRun(std::uint32_t count) { return {Kind::NullRun, {}, count, 0}; }
  static constexpr Value Object(std::uint32_t object) { return {Kind::Object, {}, object, 0}; }
  static constexpr Value Primitive(PrimitiveType type, std::uint64_t bits) {
    return {Kind::Primitive, type, 0, bits};
  }
  template <PrimitiveValue T>
  static constexpr Value Of(T v) {
    return Primitive(PrimitiveOf<T>::value, ToBits(v));
  }

  constexpr Kind kind() const { return kind_; }
  constexpr bool isNull() const { return kind_ == Kind::Null; }
  constexpr PrimitiveType primitive() const { return primitive_; }
  constexpr std::uint64_t bits() const { return bits_; }
  constexpr std::uint32_t object() const { return index_; }
  // Null slots this value stands for inside an array (1 for a plain null).
  constexpr std::uint32_t nullCount() const { return kind_ == Kind::NullRun ? index_ : 1; }

  // The primitive as T; only meaningful when primitive() == PrimitiveOf<T>::value.
  template <PrimitiveValue T>
  constexpr T As() const {
    // bool needs its own branch because std::make_unsigned does not accept it.
    if constexpr (std::same_as<T, bool>) {
      return bits_ != 0;
    } else if constexpr (std::same_as<T, float>) {
      return std::bit_cast<float>(static_cast<std::uint32_t>(bits_));
    } else if constexpr (std::same_as<T, double>) {
      return std::bit_cast<double>(bits_);
    } else {
      // Narrowing to the unsigned type of T's width drops the upper bits before the sign is
      // restored: 0xFFFFFFFF read as int32_t gives -1.
      return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits_));
    }
  }

  template <PrimitiveValue T>
  static constexpr std::uint64_t ToBits(T v) {
    if constexpr (std::same_as<T, bool>) {
      return v ? 1 : 0;
    } else if constexpr (std::same_as<T, float>) {
      return std::bit_cast<std::uint32_t>(v);
    } else if constexpr (std::same_as<T, double>) {
      return std::bit_cast<std::uint64_t>(v);
    } else {
      // Going through the unsigned type of the same width prevents sign extension: int32_t -1
      // becomes 0x00000000FFFFFFFF, which keeps the pattern zero-extended.
      return static_cast<std::make_unsigned_t<T>>(v);
    }
  }

  // Compares the stored fields, not numbers: Int32 1 differs from Int64 1, 0.0 differs from -0.0,
  // a NaN equals the same NaN pattern, and Null() differs from NullRun(1).
  constexpr bool operator==(const Value&) const = default;

 private:
  constexpr Value(Kind kind, PrimitiveType primitive, std::uint32_t index, std::uint64_t bits)
      : kind_(kind), primitive_(primitive), index_(index), bits_(bits) {}

  Kind kind_ = Kind::Null;
  PrimitiveType primitive_ = PrimitiveType::None;
  std::uint32_t index_ = 0;
  std::uint64_t bits_ = 0;
};

}  // namespace nrbf
