#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace game {

// The designer's classification of a part; nothing in the game reads it.
enum class TankPartCategory : std::int32_t {
  None = 0,
  Hull = 1,
  HullInterior = 2,
  Turret = 3,
  TurretInterior = 4,
  Wheels = 5,
  Tracks = 6,
  Engine = 7,
  GearBox = 8,
  FuelSystem = 9,
};

std::string ToString(TankPartCategory category);

inline std::ostream& operator<<(std::ostream& out, TankPartCategory category) {
  return out << ToString(category);
}

}  // namespace game
