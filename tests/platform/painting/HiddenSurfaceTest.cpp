#include "platform/painting/HiddenSurface.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/EngineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

namespace platform::painting {
namespace {

using engine::Vector3;

// What stands below a 1 m box part, and how much of its mask that hides.
struct NeighbourCase {
  std::string what;
  float gap;          // from the part's bottom face down to the neighbour's top
  bool moving;        // the neighbour is a rigid body (a tool lying there)
  bool onPartObject;  // the neighbour is a collider of the part's own object
  bool bottomHidden;  // the whole bottom face is hidden
};

class HiddenSurfaceTest : public enginetest::EngineTest,
                          public ::testing::WithParamInterface<NeighbourCase> {
 protected:
  static constexpr int kSize = 96;  // 16 x 16 texels per face of the box layout's 3 x 2 grid

  int BottomTexels(const std::vector<int>& hidden) const {
    // The -Y face is the first cell of the upper row.
    int n = 0;
    for (int index : hidden) {
      const int x = index % kSize, y = index / kSize;
      if (x < kSize / 3 && y >= kSize / 2) ++n;
    }
    return n;
  }
};

TEST_P(HiddenSurfaceTest, FloorBelowThePart) {
  const NeighbourCase& c = GetParam();
  engine::GameObject* part = engine_.CreateGameObject("Part");
  part->transform().setPosition({0, 2, 0});
  engine::GameObject* mesh = engine_.CreateGameObject("Part Mesh", &part->transform());
  mesh->AddComponent<engine::BoxCollider>()->setSize({1, 1, 1});

  engine::GameObject* below = c.onPartObject ? part : engine_.CreateGameObject("Below");
  auto* floor = below->AddComponent<engine::BoxCollider>();
  floor->setSize({4, 0.2f, 4});
  // The collider sits under the part whichever object carries it.
  floor->setCenter(below == part ? Vector3{0, -0.5f - c.gap - 0.1f, 0} : Vector3{});
  if (below != part) below->transform().setPosition({0, 1.5f - c.gap - 0.1f, 0});
  if (c.moving) below->AddComponent<engine::Rigidbody>()->setIsKinematic(true);

  const auto hidden = HiddenSurface::Find(engine_.Get<engine::PhysicsWorld>(), *mesh,
                                          SurfaceProjection::Box({1, 1, 1}), kSize, kSize);

  const int face = (kSize / 3) * (kSize / 2);
  if (c.bottomHidden) {
    EXPECT_EQ(BottomTexels(hidden), face);
    EXPECT_EQ(static_cast<int>(hidden.size()), face) << "the side faces stay open";
  } else {
    EXPECT_TRUE(hidden.empty()) << hidden.size() << " texels hidden";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Neighbours, HiddenSurfaceTest,
    ::testing::Values(NeighbourCase{"resting on the floor", 0.0f, false, false, true},
                      NeighbourCase{"a hand's width above the floor", 0.3f, false, false, true},
                      NeighbourCase{"well above the floor", 0.8f, false, false, false},
                      NeighbourCase{"on a tool lying there", 0.0f, true, false, false},
                      NeighbourCase{"on a collider of the part itself", 0.0f, false, true, false}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

}  // namespace
}  // namespace platform::painting
