#include "platform/painting/HiddenSurface.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <utility>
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

  // A floor at y = 0 and a 1 m box part centred at `at` (under `parent`, when given): its mesh.
  engine::GameObject* BoxPartOnAFloor(Vector3 at, engine::GameObject* parent = nullptr) {
    Slab(nullptr, {30, 0.2f, 30}, {0, -0.1f, 0});
    engine::GameObject* part =
        engine_.CreateGameObject("Part", parent ? &parent->transform() : nullptr);
    part->transform().setPosition(at);
    engine::GameObject* mesh = engine_.CreateGameObject("Part Mesh", &part->transform());
    mesh->AddComponent<engine::BoxCollider>()->setSize({1, 1, 1});
    return mesh;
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

// The player's body is as wide as the game's capsule: a low kerb in front of a face keeps the
// player back, so the lower strip of the face, which only a nozzle held from above the kerb could
// reach, is hidden; with the kerb far enough out for the player to stand between, the face is
// reached to its foot.
TEST_F(HiddenSurfaceScene, AKerbTooCloseForThePlayersBodyHidesTheFootOfAFace) {
  engine::GameObject* mesh = BoxPartOnAFloor({0, 0.5f, 0});
  // 0.5 m high and 0.4 m deep, the length of the wall, in front of the -X face.
  engine::GameObject* kerb = Slab(nullptr, {0.4f, 0.5f, 4}, {-1.0f, 0.25f, 0});
  const int face = (kSize / 3) * (kSize / 2);
  auto measure = [&] {
    return HiddenPerFace(HiddenSurface::Find(engine_.Get<engine::PhysicsWorld>(), *mesh,
                                             SurfaceProjection::Box({1, 1, 1}), kSize, kSize));
  };

  auto perFace = measure();  // a 0.3 m gap: no room for a body 1 m across
  EXPECT_GT(perFace[kMinusX], face / 10);
  EXPECT_LT(perFace[kMinusX], face * 3 / 4) << "the upper part is reached over the kerb";
  EXPECT_EQ(perFace[kPlusX], 0);
  EXPECT_EQ(perFace[kPlusY], 0);

  // A body with no width could stand over the gap and reach it all: the width is what hides it.
  SprayReach thin;
  thin.bodyRadius = 0;
  EXPECT_EQ(HiddenPerFace(HiddenSurface::Find(engine_.Get<engine::PhysicsWorld>(), *mesh,
                                              SurfaceProjection::Box({1, 1, 1}), kSize, kSize,
                                              thin))[kMinusX],
            0);

  kerb->transform().setPosition({-2.3f, 0.25f, 0});  // a 1.6 m gap
  perFace = measure();
  EXPECT_EQ(perFace[kMinusX], 0);
}

// A finished part switches its collider off, yet it is still drawn where it stands: a face
// pressed against such a neighbour of the same assembly is hidden, and the neighbour's collider
// is left switched off. A collider switched off outside the assembly is not there at all.
TEST_F(HiddenSurfaceScene, ASwitchedOffNeighbourOfTheAssemblyStillHides) {
  engine::GameObject* tank = engine_.CreateGameObject("Tank");
  engine::GameObject* mesh = BoxPartOnAFloor({0, 0.5f, 0}, tank);
  engine::GameObject* neighbour = engine_.CreateGameObject("Neighbour", &tank->transform());
  neighbour->transform().setPosition({1.0f, 1.5f, 0});
  auto* wall = neighbour->AddComponent<engine::BoxCollider>();
  wall->setSize({1, 3, 4});
  wall->setEnabled(false);
  const int face = (kSize / 3) * (kSize / 2);
  auto measure = [&] {
    return HiddenPerFace(HiddenSurface::Find(engine_.Get<engine::PhysicsWorld>(), *mesh,
                                             SurfaceProjection::Box({1, 1, 1}), kSize, kSize));
  };

  EXPECT_EQ(measure()[kPlusX], face);
  EXPECT_FALSE(wall->enabled());
  EXPECT_FALSE(wall->inWorld());

  neighbour->transform().SetParent(nullptr);
  EXPECT_EQ(measure()[kPlusX], 0);
  EXPECT_FALSE(wall->enabled());
}

// A drum lying on a deck and over its rear edge, as the tanks carry fuel drums: its collider is
// the box round it, so a droplet marks the drum where it meets the box. Where the drum overhangs
// the edge, a spray level with its underside reaches the underside's spots, but along a line
// that passes below the box, 2.5 cm over the deck's height: no droplet lands near them, and they
// are hidden, while a reach that does not ask where droplets land counts them open.
TEST_F(HiddenSurfaceScene, ADrumsUndersideThatNoDropletLandsNearIsHidden) {
  Slab(nullptr, {30, 0.2f, 30}, {0, -0.1f, 0});
  Slab(nullptr, {3, 1.5f, 5.8f}, {0, 0.75f, 0});  // the deck, its top at 1.5 m, to z = -2.9
  engine::GameObject* part = engine_.CreateGameObject("Drum");
  part->transform().setPosition({-1.0f, 1.8f, -2.7f});  // from z = -3.2 to -2.2
  part->transform().setEulerAngles({90, 0, 0});         // lying along z
  engine::GameObject* mesh = engine_.CreateGameObject("Drum Mesh", &part->transform());
  mesh->AddComponent<engine::BoxCollider>()->setSize({0.55f, 1.0f, 0.55f});
  const SurfaceProjection drum = SurfaceProjection::Cylinder(0.275f, 1.0f);
  auto underside = [&](const SprayReach& reach) {
    const std::vector<int> hidden =
        HiddenSurface::Find(engine_.Get<engine::PhysicsWorld>(), *mesh, drum, kSize, kSize, reach);
    std::vector<char> isHidden(kSize * kSize, 0);
    for (int i : hidden) isHidden[static_cast<std::size_t>(i)] = 1;
    int spots = 0, open = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
      const SurfaceSample at = drum.SurfaceAt({(static_cast<float>(i % kSize) + 0.5f) / kSize,
                                               (static_cast<float>(i / kSize) + 0.5f) / kSize});
      // Within 20 degrees of straight down: more than a brush's width round the drum from the
      // box's lower edges, where droplets skimming under the drum can still land.
      if (mesh->transform().TransformDirection(at.normal).normalized().y > -0.94f) continue;
      ++spots;
      open += isHidden[static_cast<std::size_t>(i)] ? 0 : 1;
    }
    return std::pair{spots, open};
  };

  SprayReach stampAnywhere;
  stampAnywhere.stampRadius = std::numeric_limits<float>::infinity();
  const auto [spots, openWithoutLandings] = underside(stampAnywhere);
  ASSERT_GT(spots, 50);
  EXPECT_GT(openWithoutLandings, 20);
  EXPECT_EQ(underside({}).second, 0);
}

// A nozzle that can be anywhere reaches every face that is not buried in a neighbour.
TEST_F(HiddenSurfaceScene, AnywhereReachesAllButTheBuriedFace) {
  engine::GameObject* mesh = BoxPartOnAFloor({0, 3.0f, 0});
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
