#include "platform/painting/HiddenSurface.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/core/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

namespace platform::painting {
namespace {

using engine::Vector3;

// Faces of the box layout, in the order of its 3 x 2 grid.
enum Face { kPlusX, kMinusX, kPlusY, kMinusY, kPlusZ, kMinusZ, kFaces };

enum class Neighbour {
  None,
  SlabBelow,        // a static slab the size of the bottom face, touching it
  MovingSlabBelow,  // the same slab as a rigid body (a tool lying there)
  OwnSlabBelow,     // the same slab as a collider of the part's own object
  WallAtPlusX,      // a static wall touching the +X face
  LidAbove,         // a static slab 5 cm above the top, overhanging by a metre all round
};

struct ReachCase {
  std::string what;
  float centreY;  // of the 1 m box part, over a floor at y = 0
  Neighbour neighbour;
  std::vector<Face> hidden;  // faces wholly hidden
  std::vector<Face> open;    // faces wholly reachable
};

// A room with a floor at y = 0 around a 1 m box part.
class HiddenSurfaceScene : public enginetest::EngineTest {
 protected:
  static constexpr int kSize = 96;  // 32 x 48 texels per face of the box layout's 3 x 2 grid

  engine::GameObject* Slab(engine::GameObject* on, Vector3 size, Vector3 at) {
    engine::GameObject* o = on ? on : engine_.CreateGameObject("Slab");
    auto* box = o->AddComponent<engine::BoxCollider>();
    box->setSize(size);
    if (on) {
      box->setCenter(at - on->transform().position());
    } else {
      o->transform().setPosition(at);
    }
    return o;
  }

  static std::array<int, kFaces> HiddenPerFace(const std::vector<int>& hidden) {
    std::array<int, kFaces> n{};
    for (int index : hidden) {
      const int col = (index % kSize) / (kSize / 3), row = (index / kSize) / (kSize / 2);
      ++n[row * 3 + col];
    }
    return n;
  }
};

// A player with the default reach stands on the floor.
class HiddenSurfaceTest : public HiddenSurfaceScene,
                          public ::testing::WithParamInterface<ReachCase> {};

TEST_P(HiddenSurfaceTest, FindsWhatNoNozzleCanReach) {
  const ReachCase& c = GetParam();
  Slab(nullptr, {30, 0.2f, 30}, {0, -0.1f, 0});  // the floor
  engine::GameObject* part = engine_.CreateGameObject("Part");
  part->transform().setPosition({0, c.centreY, 0});
  engine::GameObject* mesh = engine_.CreateGameObject("Part Mesh", &part->transform());
  mesh->AddComponent<engine::BoxCollider>()->setSize({1, 1, 1});
  const float bottom = c.centreY - 0.5f;
  switch (c.neighbour) {
    case Neighbour::None:
      break;
    case Neighbour::SlabBelow:
      Slab(nullptr, {1, 0.2f, 1}, {0, bottom - 0.1f, 0});
      break;
    case Neighbour::MovingSlabBelow:
      Slab(nullptr, {1, 0.2f, 1}, {0, bottom - 0.1f, 0})
          ->AddComponent<engine::Rigidbody>()
          ->setIsKinematic(true);
      break;
    case Neighbour::OwnSlabBelow:
      Slab(part, {1, 0.2f, 1}, {0, bottom - 0.1f, 0});
      break;
    case Neighbour::WallAtPlusX:
      Slab(nullptr, {1, 3, 4}, {1.0f, 1.5f, 0});
      break;
    case Neighbour::LidAbove:
      Slab(nullptr, {3, 0.2f, 3}, {0, c.centreY + 0.5f + 0.05f + 0.1f, 0});
      break;
  }

  const auto perFace = HiddenPerFace(HiddenSurface::Find(
      engine_.Get<engine::PhysicsWorld>(), *mesh, SurfaceProjection::Box({1, 1, 1}), kSize, kSize));

  const int face = (kSize / 3) * (kSize / 2);
  for (Face f : c.hidden) EXPECT_EQ(perFace[f], face) << "face " << f << " should be hidden";
  for (Face f : c.open) EXPECT_EQ(perFace[f], 0) << "face " << f << " should be reachable";
}

const std::vector<Face> kSides = {kPlusX, kMinusX, kPlusZ, kMinusZ};

INSTANTIATE_TEST_SUITE_P(
    Scenes, HiddenSurfaceTest,
    ::testing::Values(
        ReachCase{"resting on the floor",
                  0.5f,
                  Neighbour::None,
                  {kMinusY},
                  {kPlusX, kMinusX, kPlusY, kPlusZ, kMinusZ}},
        // The nozzle rides below the eye when spraying down, so no spray comes down onto a top
        // this high; sprayed upwards, the underside is reached from below.
        ReachCase{"top above the nozzle",
                  3.0f,
                  Neighbour::None,
                  {kPlusY},
                  {kPlusX, kMinusX, kMinusY, kPlusZ, kMinusZ}},
        ReachCase{"pressed against a wall",
                  0.5f,
                  Neighbour::WallAtPlusX,
                  {kMinusY, kPlusX},
                  {kMinusX, kPlusY, kPlusZ, kMinusZ}},
        // No spray gets into a 5 cm slot, from any side.
        ReachCase{"under a lid", 0.5f, Neighbour::LidAbove, {kMinusY, kPlusY}, {}},
        ReachCase{"high, on a slab", 3.0f, Neighbour::SlabBelow, {kMinusY, kPlusY}, kSides},
        ReachCase{
            "high, on a tool lying there", 3.0f, Neighbour::MovingSlabBelow, {kPlusY}, {kMinusY}},
        ReachCase{"high, on a collider of the part itself",
                  3.0f,
                  Neighbour::OwnSlabBelow,
                  {kPlusY},
                  {kMinusY}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// A nozzle that can be anywhere reaches every face that is not buried in a neighbour.
TEST_F(HiddenSurfaceScene, AnywhereReachesAllButTheBuriedFace) {
  Slab(nullptr, {30, 0.2f, 30}, {0, -0.1f, 0});
  engine::GameObject* part = engine_.CreateGameObject("Part");
  part->transform().setPosition({0, 3.0f, 0});
  engine::GameObject* mesh = engine_.CreateGameObject("Part Mesh", &part->transform());
  mesh->AddComponent<engine::BoxCollider>()->setSize({1, 1, 1});
  Slab(nullptr, {1, 3, 4}, {1.0f, 3.0f, 0});

  const auto perFace = HiddenPerFace(HiddenSurface::Find(engine_.Get<engine::PhysicsWorld>(), *mesh,
                                                         SurfaceProjection::Box({1, 1, 1}), kSize,
                                                         kSize, SprayReach::Anywhere()));
  const int face = (kSize / 3) * (kSize / 2);
  EXPECT_EQ(perFace[kPlusX], face);
  for (Face f : {kMinusX, kPlusY, kMinusY, kPlusZ, kMinusZ}) EXPECT_EQ(perFace[f], 0) << f;
}

}  // namespace
}  // namespace platform::painting
