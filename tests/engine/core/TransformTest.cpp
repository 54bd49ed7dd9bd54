#include <gtest/gtest.h>

#include "EngineFixture.h"

using engine::Quaternion;
using engine::Vector3;
using enginetest::EngineTest;

class Transforms : public EngineTest {};

namespace {
void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST_F(Transforms, WorldPoseComposesThroughTheHierarchy) {
  auto& p = engine_.CreateGameObject("p")->transform();
  auto& c = engine_.CreateGameObject("c", &p)->transform();
  p.setPosition({1, 0, 0});
  p.setRotation(Quaternion::Euler(0, 90, 0));
  p.setLocalScale({2, 2, 2});
  c.setLocalPosition({0, 0, 1});
  ExpectNear(c.position(), {3, 0, 0});
  ExpectNear(c.forward(), {1, 0, 0});
  ExpectNear(p.InverseTransformPoint(c.position()), {0, 0, 1});
  c.setPosition({1, 5, 0});
  ExpectNear(c.localPosition(), {0, 2.5f, 0});
}

TEST_F(Transforms, SetParentKeepsWorldPoseOrLocalPoseAsAsked) {
  auto& p = engine_.CreateGameObject("p")->transform();
  p.setPosition({0, 10, 0});
  auto& a = engine_.CreateGameObject("a")->transform();
  auto& b = engine_.CreateGameObject("b")->transform();
  a.setPosition({1, 1, 1});
  b.setPosition({1, 1, 1});
  a.SetParent(&p, true);
  b.SetParent(&p, false);
  ExpectNear(a.position(), {1, 1, 1});
  ExpectNear(b.position(), {1, 11, 1});
  std::uint64_t v = b.version();
  p.Translate({0, 1, 0});
  EXPECT_GT(b.version(), v) << "moving a parent marks its children moved";
}

TEST_F(Transforms, HierarchyQueriesAndCycleRefusal) {
  auto& root = engine_.CreateGameObject("root")->transform();
  auto& mid = engine_.CreateGameObject("mid", &root)->transform();
  auto& leaf = engine_.CreateGameObject("leaf", &mid)->transform();
  EXPECT_EQ(root.Find("mid/leaf"), &leaf);
  EXPECT_EQ(root.Find("leaf"), nullptr);
  EXPECT_EQ(root.GetChild(0), &mid);
  EXPECT_EQ(root.GetChild(5), nullptr);
  root.SetParent(&leaf);
  EXPECT_EQ(root.parent(), nullptr);
  auto& second = engine_.CreateGameObject("second", &root)->transform();
  second.SetSiblingIndex(0);
  EXPECT_EQ(root.GetChild(0), &second);
  EXPECT_EQ(mid.GetSiblingIndex(), 1);
}
