/*
 * Sample data for exercising the nrbf codec: two flat value types whose surrogates take them apart
 * into named Single members and rebuild them, and two records that list their stored members as
 * pairs of name and member pointer. TestFormatter builds a formatter carrying the surrogates for
 * the two value types that PlayerRecord contains. A member added to a record also needs an entry
 * in its StoredFields, and one added to a value type needs both halves of its surrogate changed.
 */
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "nrbf/BinaryFormatter.h"
#include "nrbf/StoredFields.h"
#include "nrbf/Surrogate.h"

// Flat value types like the game's vector and rotation, with surrogates that store them as class
// records of Single members, as the game's do.
struct TestVector3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const TestVector3&) const = default;
};

struct TestQuaternion {
  // With x, y and z at 0, w has to be 1 for this to be a unit quaternion, the identity rotation.
  float x = 0, y = 0, z = 0, w = 1;
  bool operator==(const TestQuaternion&) const = default;
};

class TestVector3Surrogate final : public nrbf::SerializationSurrogate {
 public:
  // The pointer form of any_cast yields null instead of throwing when obj holds another type or
  // nothing, and info then gets no members. The names added here have to match those SetObjectData
  // asks for.
  void GetObjectData(const std::any& obj, nrbf::SerializationInfo& info,
                     nrbf::StreamingContext) const override {
    const auto* v = std::any_cast<TestVector3>(&obj);
    if (!v) return;
    info.AddValue("x", v->x);
    info.AddValue("y", v->y);
    info.AddValue("z", v->z);
  }
  // Builds a new value from the members; obj is consulted for its type alone. A wrong type or an
  // unreadable member gives an empty any, so a half-filled vector is not returned.
  std::any SetObjectData(const std::any& obj, const nrbf::SerializationInfo& info,
                         nrbf::StreamingContext, const nrbf::SurrogateSelector*) const override {
    if (!std::any_cast<TestVector3>(&obj)) return {};
    auto x = info.GetSingle("x");
    auto y = info.GetSingle("y");
    auto z = info.GetSingle("z");
    // Tests presence, not value: a stored 0 passes.
    if (!x || !y || !z) return {};
    return TestVector3{*x, *y, *z};
  }
};

class TestQuaternionSurrogate final : public nrbf::SerializationSurrogate {
 public:
  void GetObjectData(const std::any& obj, nrbf::SerializationInfo& info,
                     nrbf::StreamingContext) const override {
    const auto* q = std::any_cast<TestQuaternion>(&obj);
    if (!q) return;
    info.AddValue("x", q->x);
    info.AddValue("y", q->y);
    info.AddValue("z", q->z);
    info.AddValue("w", q->w);
  }
  std::any SetObjectData(const std::any& obj, const nrbf::SerializationInfo& info,
                         nrbf::StreamingContext, const nrbf::SurrogateSelector*) const override {
    if (!std::any_cast<TestQuaternion>(&obj)) return {};
    auto x = info.GetSingle("x");
    auto y = info.GetSingle("y");
    auto z = info.GetSingle("z");
    auto w = info.GetSingle("w");
    if (!x || !y || !z || !w) return {};
    return TestQuaternion{*x, *y, *z, *w};
  }
};

// Records shaped like the game's two stored records, described for the codec the way the game's
// own records are.
struct PartProgressRecord {
  std::int32_t currentTaskIndex = 0;
  bool isRepaired = false;

  static constexpr std::string_view kStoredName = "Tankworks.SaveableTankProperties";
  // A tuple, because pointers to an int32 member and to a bool member are different types and
  // could not share an array.
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"currentTaskIndex", &PartProgressRecord::currentTaskIndex},
                      nrbf::Field{"isRepaired", &PartProgressRecord::isRepaired}};
  }
  bool operator==(const PartProgressRecord&) const = default;
};

struct PlayerRecord {
  std::string playerName = "Enter Name";
  std::int32_t playerCash = 2500;
  std::int32_t playerOrderRecieveCount = 0;
  TestVector3 playerPosition;
  TestQuaternion playerRotation;

  static constexpr std::string_view kStoredName = "Tankworks.PlayerData";
  static constexpr auto StoredFields() {
    return std::tuple{
        nrbf::Field{"playerName", &PlayerRecord::playerName},
        nrbf::Field{"playerCash", &PlayerRecord::playerCash},
        nrbf::Field{"playerOrderRecieveCount", &PlayerRecord::playerOrderRecieveCount},
        nrbf::Field{"playerPosition", &PlayerRecord::playerPosition},
        nrbf::Field{"playerRotation", &PlayerRecord::playerRotation}};
  }
};

using PartProgressList = std::vector<PartProgressRecord>;

// A formatter with the game's library name and vector and rotation mappings.
inline nrbf::BinaryFormatter TestFormatter() {
  nrbf::BinaryFormatter formatter{"Tankworks"};
  auto selector = std::make_shared<nrbf::SurrogateSelector>();
  selector->AddSurrogate<TestVector3>({"Tankworks.Vector3", "Tankworks"},
                                      std::make_shared<TestVector3Surrogate>());
  selector->AddSurrogate<TestQuaternion>({"Tankworks.Quaternion", "Tankworks"},
                                         std::make_shared<TestQuaternionSurrogate>());
  // Filled before this line, since the local pointer is given away here.
  formatter.SetSurrogateSelector(std::move(selector));
  return formatter;
}
