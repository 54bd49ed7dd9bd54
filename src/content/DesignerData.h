#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "game/restoration/TankPartCategory.h"
#include "game/restoration/TaskState.h"

namespace content {

using game::TankPartCategory;
using game::TaskState;

// A part's shape: one primitive in the tank's local frame.
struct ShapeData {
  engine::PrimitiveType mesh = engine::PrimitiveType::Box;
  engine::Vector3 size = engine::Vector3::one();
  engine::Vector3 position;
  engine::Vector3 rotation;  // Euler degrees
};

// The four looks of a part, by index: 0 worn, 1 unused, 2 cleaned, 3 painted.
struct LooksData {
  engine::Color worn, unused, cleaned, painted;
};

struct PartData {
  int id = 0;
  std::string name;
  int price = 100;
  TankPartCategory category = TankPartCategory::None;
  std::vector<TaskState> tasks;
  bool damaged = false;
  std::vector<std::string> prerequisites;
  ShapeData shape;
  LooksData looks;
  std::uint64_t rustSeed = 1;
  float rustAmount = 0.7f;
  // Share of the surface that may stay unworked when sanding or painting counts as done.
  float workRatio = 0.05f;
};

struct MailData {
  std::string from;
  std::string subject;
  engine::Color icon;
};

struct TankData {
  std::string name;
  int id = 0;
  int reward = 0;
  std::string order;
  MailData mail;
  engine::Vector3 position;
  float yaw = 0;
  std::vector<PartData> parts;
};

// The designer's tanks: the order tanks (index = order number; tank 0 is the tutorial's) and the
// tank that takes the third order slot after a delivery.
struct TanksData {
  std::vector<TankData> tanks;
  TankData paintableTank;
};

// Parses and checks the tanks file. Every broken entry is reported with the file and the entry
// named; nothing is returned unless the whole file is sound, so the game never starts on half a
// workshop.
std::optional<TanksData> LoadTanks(const std::string& path, std::vector<std::string>& errors);
std::optional<TanksData> ParseTanks(const std::string& text, const std::string& fileName,
                                    std::vector<std::string>& errors);

}  // namespace content
