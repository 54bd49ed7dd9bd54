/*
 * Gives codec tests two plain records and a ready-made formatter. Each record supplies its stored
 * type name and a tuple pairing stored field names with member pointers, so the codec can go
 * through a record without knowing its struct. The formatter adds what those lists do not hold:
 * how the engine's vector and rotation types, used by the last two PlayerRecord fields, map to
 * stored types.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/persistence/QuaternionSurrogate.h"
#include "game/persistence/Vector3Surrogate.h"
#include "game/persistence/nrbf/BinaryFormatter.h"
#include "game/persistence/nrbf/StoredFields.h"

// Records shaped like the game's two stored records, described for the codec the way the game's
// own records are.
struct PartProgressRecord {
  std::int32_t currentTaskIndex = 0;
  bool isRepaired = false;

  static constexpr std::string_view kStoredName = "Tankworks.SaveableTankProperties";
  // The string is the name in the stored data and the pointer is where the value lives, so a
  // member can be renamed freely, but changing a string changes the stored form.
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"currentTaskIndex", &PartProgressRecord::currentTaskIndex},
                      nrbf::Field{"isRepaired", &PartProgressRecord::isRepaired}};
  }
  bool operator==(const PartProgressRecord&) const = default;
};

struct PlayerRecord {
  // A default-constructed record already has a name and 2500 cash, so a round-trip check needs
  // other values to show that these fields were really read.
  std::string playerName = "Enter Name";
  std::int32_t playerCash = 2500;
  std::int32_t playerOrderRecieveCount = 0;
  engine::Vector3 playerPosition;
  engine::Quaternion playerRotation;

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

// A formatter with the game's library name and vector and rotation mappings, without the engine.
inline nrbf::BinaryFormatter TestFormatter() {
  nrbf::BinaryFormatter formatter{"Tankworks"};
  auto selector = std::make_shared<nrbf::SurrogateSelector>();
  // Keyed by stored type name plus library name; the library is the same one the formatter was
  // constructed with.
  selector->AddSurrogate<engine::Vector3>({"Tankworks.Vector3", "Tankworks"},
                                          std::make_shared<Vector3Surrogate>());
  selector->AddSurrogate<engine::Quaternion>({"Tankworks.Quaternion", "Tankworks"},
                                             std::make_shared<QuaternionSurrogate>());
  formatter.SetSurrogateSelector(std::move(selector));
  return formatter;
}
