#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "nrbf/StoredFields.h"

namespace game {

// The player's persistent record, saved under "Player".
struct PlayerData {
  // A record written elsewhere may hold no name (null); that stays null when saved again.
  std::optional<std::string> playerName = "Enter Name";
  std::int32_t playerCash = 2500;
  std::int32_t playerOrderRecieveCount = 0;
  // The player's pose at the last save.
  engine::Vector3 playerPosition;
  engine::Quaternion playerRotation;

  static constexpr std::string_view kStoredName = "Tankworks.PlayerData";
  static constexpr auto StoredFields() {
    return std::tuple{nrbf::Field{"playerName", &PlayerData::playerName},
                      nrbf::Field{"playerCash", &PlayerData::playerCash},
                      nrbf::Field{"playerOrderRecieveCount", &PlayerData::playerOrderRecieveCount},
                      nrbf::Field{"playerPosition", &PlayerData::playerPosition},
                      nrbf::Field{"playerRotation", &PlayerData::playerRotation}};
  }
};

}  // namespace game
