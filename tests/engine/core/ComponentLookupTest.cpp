#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Engine.h"

namespace enginetest {
namespace {

// A small hierarchy with an interface that is not a component and sits at a non-zero offset in
// the objects that implement it, so cross-casts must adjust the pointer.
struct Hoverable {
  virtual ~Hoverable() = default;
  virtual std::string Hover() const = 0;
  int hoverPadding[3] = {1, 2, 3};
};
struct Tool : engine::Behaviour {
  int toolId = 7;
};
struct Sander : Tool, Hoverable {
  std::string Hover() const override { return "sander"; }
};
struct Gun : Tool, Hoverable {
  double pressure = 2.5;
  std::string Hover() const override { return "gun"; }
};
struct Plain : engine::Component {};
struct Label : engine::Component, Hoverable {
  std::string Hover() const override { return "label"; }
};

using ComponentLookupTest = EngineTest;

// Every concrete type asked for every type of the hierarchy twice (the second answer comes from
// what the first learnt), against dynamic_cast's own answer.
TEST_F(ComponentLookupTest, LookupsAnswerWhatDynamicCastAnswers) {
  auto* o = engine_.CreateGameObject("O");
  std::vector<engine::Component*> all = {o->AddComponent<Plain>(), o->AddComponent<Sander>(),
                                         o->AddComponent<Gun>(), o->AddComponent<Label>(),
                                         o->AddComponent<Tool>()};
  for (int round = 0; round < 2; ++round) {
    for (engine::Component* c : all) {
      SCOPED_TRACE(round);
      EXPECT_EQ(c->As<Tool>(), dynamic_cast<Tool*>(c));
      EXPECT_EQ(c->As<Sander>(), dynamic_cast<Sander*>(c));
      EXPECT_EQ(c->As<Gun>(), dynamic_cast<Gun*>(c));
      EXPECT_EQ(c->As<Hoverable>(), dynamic_cast<Hoverable*>(c));
      EXPECT_EQ(c->As<engine::Behaviour>(), dynamic_cast<engine::Behaviour*>(c));
      EXPECT_EQ(c->As<Plain>(), dynamic_cast<Plain*>(c));
      const engine::Component* cc = c;
      EXPECT_EQ(cc->As<Hoverable>(), dynamic_cast<const Hoverable*>(cc));
    }
  }
  // The adjusted interface pointers work.
  EXPECT_EQ(all[1]->As<Hoverable>()->Hover(), "sander");
  EXPECT_EQ(all[2]->As<Hoverable>()->Hover(), "gun");
  EXPECT_EQ(all[3]->As<Hoverable>()->Hover(), "label");
}

// Base-type and interface queries find derived components, in attach order, across the lookups
// that walk children, parents and the whole scene; a second object of the same concrete type
// answers the same way as the first.
TEST_F(ComponentLookupTest, BaseAndInterfaceQueriesFindDerivedComponents) {
  auto* root = engine_.CreateGameObject("Root");
  auto* child = engine_.CreateGameObject("Child", &root->transform());
  auto* grandchild = engine_.CreateGameObject("Grandchild", &child->transform());
  root->AddComponent<Plain>();
  auto* gun = child->AddComponent<Gun>();
  auto* label = child->AddComponent<Label>();
  auto* sander = grandchild->AddComponent<Sander>();

  EXPECT_EQ(root->GetComponent<Tool>(), nullptr);
  EXPECT_EQ(child->GetComponent<Tool>(), gun);
  EXPECT_EQ(child->GetComponent<Hoverable>(), static_cast<Hoverable*>(gun));
  EXPECT_EQ(child->GetComponents<Hoverable>(),
            (std::vector<Hoverable*>{static_cast<Hoverable*>(gun), label}));
  EXPECT_EQ(root->GetComponentInChildren<Sander>(), sander);
  EXPECT_EQ(root->GetComponentsInChildren<Tool>(),
            (std::vector<Tool*>{gun, static_cast<Tool*>(sander)}));
  EXPECT_EQ(grandchild->GetComponentInParent<Gun>(), gun);
  EXPECT_EQ(grandchild->GetComponentInParent<Plain>(), root->GetComponent<Plain>());
  EXPECT_EQ(sander->GetComponentInParent<Hoverable>(), static_cast<Hoverable*>(sander));
  EXPECT_EQ(engine_.FindObjectsOfType<Tool>(),
            (std::vector<Tool*>{gun, static_cast<Tool*>(sander)}));
  EXPECT_EQ(engine_.FindObjectOfType<Hoverable>(), static_cast<Hoverable*>(gun));

  auto* second = engine_.CreateGameObject("Second");
  auto* gun2 = second->AddComponent<Gun>();
  EXPECT_EQ(second->GetComponent<Hoverable>(), static_cast<Hoverable*>(gun2));
  EXPECT_EQ(second->GetComponent<Hoverable>()->Hover(), "gun");
  EXPECT_EQ(second->GetComponent<Sander>(), nullptr);

  // Inactive objects are skipped unless asked for, as before.
  child->SetActive(false);
  EXPECT_EQ(engine_.FindObjectsOfType<Tool>(), (std::vector<Tool*>{gun2}));
  EXPECT_EQ(engine_.FindObjectsOfType<Tool>(true).size(), 3u);
}

// The answers are per engine: a type first met in one engine is learnt afresh in another.
TEST_F(ComponentLookupTest, EnginesKeepTheirOwnAnswers) {
  engine::Engine other(MakeOptions(dir_));
  auto* a = engine_.CreateGameObject("A")->AddComponent<Sander>();
  auto* b = other.CreateGameObject("B")->AddComponent<Sander>();
  EXPECT_EQ(a->As<Hoverable>()->Hover(), "sander");
  EXPECT_EQ(b->As<Hoverable>()->Hover(), "sander");
  EXPECT_EQ(b->As<Gun>(), nullptr);
}

}  // namespace
}  // namespace enginetest
