/*
 * Turns the restoration enums into readable text by using each enumerator's number as an index
 * into a table of names.
 */
#include <array>
#include <string>

#include "game/restoration/TankPartCategory.h"
#include "game/restoration/TaskState.h"
#include "game/restoration/ToolType.h"

namespace game {

namespace {

template <std::size_t N>
std::string NameOf(const std::array<const char*, N>& names, std::int32_t value) {
  // A value outside the table comes out as its number: tool 3 gives "SandingTool", tool 6 gives
  // "6".
  if (value >= 0 && static_cast<std::size_t>(value) < N) return names[value];
  return std::to_string(value);
}

}  // namespace

std::string ToString(TaskState state) {
  // The names must stand in the order of the enum's values. With fewer names than the array size,
  // the rest would be null pointers, which std::string cannot take.
  static constexpr std::array<const char*, 7> kNames = {
      "None", "Disassembling", "Assembling", "Sanding", "Painting", "Replacement", "Completed"};
  return NameOf(kNames, static_cast<std::int32_t>(state));
}

std::string ToString(ToolType tool) {
  static constexpr std::array<const char*, 6> kNames = {
      "None", "DisassemblyTool", "AssemblyTool", "SandingTool", "PaintingGun", "ReplacementTool"};
  return NameOf(kNames, static_cast<std::int32_t>(tool));
}

std::string ToString(TankPartCategory category) {
  static constexpr std::array<const char*, 10> kNames = {
      "None",   "Hull",   "HullInterior", "Turret",  "TurretInterior",
      "Wheels", "Tracks", "Engine",       "GearBox", "FuelSystem"};
  return NameOf(kNames, static_cast<std::int32_t>(category));
}

}  // namespace game
