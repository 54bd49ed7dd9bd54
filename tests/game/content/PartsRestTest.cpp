#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/DesignerData.h"
#include "content/Game.h"
#include "content/PartsRest.h"

using content::HalfExtents;
using content::PartData;
using content::PartsRest;
using content::TankData;
using engine::Vector3;
using game::TaskState;

namespace {

constexpr float kEyeHeight = 1.8f;
// The view ray's reach.
constexpr float kReach = 3.5f;

struct Box {
  Vector3 centre, half;
  bool Overlaps(const Box& o, float gap = 0) const {
    return std::fabs(centre.x - o.centre.x) < half.x + o.half.x + gap &&
           std::fabs(centre.y - o.centre.y) < half.y + o.half.y + gap &&
           std::fabs(centre.z - o.centre.z) < half.z + o.half.z + gap;
  }
  float Bottom() const { return centre.y - half.y; }
  float Top() const { return centre.y + half.y; }
};

bool Removable(const PartData& p) {
  return !p.tasks.empty() && p.tasks[0] == TaskState::Disassembling;
}

// The shipped tanks, the paint tank among them.
std::vector<TankData> ShippedTanks() {
  std::vector<std::string> errors;
  auto data = content::LoadTanks(content::DefaultAssetsDir() + "/tanks.json", errors);
  EXPECT_TRUE(data) << (errors.empty() ? "" : errors.front());
  if (!data) return {};
  std::vector<TankData> tanks = data->tanks;
  tanks.push_back(data->paintableTank);
  return tanks;
}

// Where a standing player's eye can be: all round the bay, just outside its edge (the walk
// between the bay and the rack in front of it included).
std::vector<Vector3> EyesRoundTheBay() {
  const float x = PartsRest::kBayHalfWidth + 0.6f, z = PartsRest::kBayHalfLength + 0.6f;
  std::vector<Vector3> eyes;
  for (float t = -z; t <= z; t += 0.5f) {
    eyes.push_back({-x, kEyeHeight, t});
    eyes.push_back({x, kEyeHeight, t});
  }
  for (float t = -x; t <= x; t += 0.5f) {
    eyes.push_back({t, kEyeHeight, -z});
    eyes.push_back({t, kEyeHeight, z});
  }
  return eyes;
}

float DistanceToBox(Vector3 p, const Box& b) {
  const float dx = std::max(0.0f, std::fabs(p.x - b.centre.x) - b.half.x);
  const float dy = std::max(0.0f, std::fabs(p.y - b.centre.y) - b.half.y);
  const float dz = std::max(0.0f, std::fabs(p.z - b.centre.z) - b.half.z);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Every part that comes off a shipped tank rests on the floor of the bay or on a rack's deck,
// below head height, clear of the tank, of the other parts and of the aisle, and within reach of
// a player standing in the aisle beside it.
TEST(PartsRest, EveryPartTakenOffRestsInViewAndWithinReach) {
  const std::vector<TankData> tanks = ShippedTanks();
  ASSERT_EQ(tanks.size(), 4u);
  for (const TankData& tank : tanks) {
    SCOPED_TRACE(tank.name);
    ASSERT_LT((tank.position - PartsRest::kBayCentre).magnitude(), 1e-4f)
        << "the rest positions take the tank at the bay's centre";
    const std::vector<Vector3> rest = PartsRest::RestPositions(tank.parts);
    ASSERT_EQ(rest.size(), tank.parts.size());
    std::vector<Box> onTank, resting;
    for (std::size_t i = 0; i < tank.parts.size(); ++i)
      onTank.push_back({tank.parts[i].shape.position, HalfExtents(tank.parts[i].shape)});
    for (std::size_t i = 0; i < tank.parts.size(); ++i) {
      const PartData& part = tank.parts[i];
      SCOPED_TRACE(part.name);
      if (!Removable(part)) {
        EXPECT_EQ(rest[i], part.shape.position) << "a part that never comes off stays put";
        continue;
      }
      const Box box{rest[i], HalfExtents(part.shape)};
      const bool onFloor = std::fabs(box.Bottom()) < 0.02f;
      const bool onRackHeight = std::fabs(box.Bottom() - PartsRest::kRackTop) < 0.02f;
      ASSERT_TRUE(onFloor || onRackHeight) << "rests on nothing: bottom at " << box.Bottom();
      if (onRackHeight) {
        EXPECT_LE(std::fabs(box.centre.z - PartsRest::kRackFront) + box.half.z,
                  PartsRest::kRackDepth / 2 + 1e-4f)
            << "off the deck";
        EXPECT_LE(std::fabs(box.centre.x) + box.half.x, PartsRest::kRackLength / 2 + 1e-4f);
      } else {
        EXPECT_LE(std::fabs(box.centre.x) + box.half.x, PartsRest::kBayHalfWidth + 1e-4f)
            << "on the floor of the bay, not in the walk round it";
        EXPECT_LE(std::fabs(box.centre.z) + box.half.z, PartsRest::kBayHalfLength + 0.5f + 1e-4f)
            << "on the floor of the bay, not in the walk round it";
      }
      EXPECT_LT(box.Top(), 1.6f) << "below head height";
      for (const Box& other : onTank)
        EXPECT_FALSE(box.Overlaps(other)) << "inside the tank at " << other.centre.x << ", "
                                          << other.centre.y << ", " << other.centre.z;
      for (const Box& other : resting) EXPECT_FALSE(box.Overlaps(other, 0.05f)) << "touches";
      float nearest = 1e9f;
      for (const Vector3& eye : EyesRoundTheBay())
        nearest = std::min(nearest, DistanceToBox(eye, box));
      EXPECT_LT(nearest, kReach - 0.5f) << "out of reach from the walk round the bay";
      resting.push_back(box);
    }
  }
}

// A tank whose parts do not all fit beside it still gets a resting place on the floor for each.
TEST(PartsRest, PartsBeyondTheRowsLieFurtherAlongTheFloor) {
  std::vector<PartData> parts;
  for (int i = 0; i < 12; ++i) {
    PartData p;
    p.id = i;
    p.name = "Track " + std::to_string(i);
    p.tasks = {TaskState::Disassembling, TaskState::Assembling};
    p.shape.size = {0.6f, 0.8f, 4.0f};
    p.shape.position = {i % 2 ? 1.5f : -1.5f, 0.4f, 0};
    parts.push_back(p);
  }
  const std::vector<Vector3> rest = PartsRest::RestPositions(parts);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(parts[i].name);
    EXPECT_NEAR(rest[i].y, 0.4f, 0.02f) << "on the floor";
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE((Box{rest[i], {0.3f, 0.4f, 2}}).Overlaps(Box{rest[j], {0.3f, 0.4f, 2}}))
          << parts[j].name;
  }
}
