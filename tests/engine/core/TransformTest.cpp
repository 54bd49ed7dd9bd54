#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/ExpectNear.h"
#include "engine/core/Random.h"

using engine::Quaternion;
using engine::Vector3;
using enginetest::EngineTest;

class Transforms : public EngineTest {};

namespace {
using enginetest::ExpectNear;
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

// The world rotation is kept between changes: every change anywhere above a transform (a turn,
// a new parent, none) must show in its next answer, equal to the product along the chain.
TEST_F(Transforms, KeptWorldRotationFollowsEveryChangeAbove) {
  auto& root = engine_.CreateGameObject("root")->transform();
  auto& mid = engine_.CreateGameObject("mid", &root)->transform();
  auto& leaf = engine_.CreateGameObject("leaf", &mid)->transform();
  auto& other = engine_.CreateGameObject("other")->transform();
  root.setLocalRotation(Quaternion::Euler(0, 30, 0));
  mid.setLocalRotation(Quaternion::Euler(20, 0, 0));
  leaf.setLocalRotation(Quaternion::Euler(0, 0, 10));
  other.setLocalRotation(Quaternion::Euler(0, -45, 0));
  auto chain = [](const engine::Transform& t) {
    Quaternion q = t.localRotation();
    for (const engine::Transform* p = t.parent(); p; p = p->parent()) q = p->localRotation() * q;
    return q;
  };
  auto expectChain = [&](const char* when) {
    const Quaternion kept = leaf.rotation();
    const Quaternion built = chain(leaf);
    EXPECT_NEAR(kept.x, built.x, 1e-6f) << when;
    EXPECT_NEAR(kept.y, built.y, 1e-6f) << when;
    EXPECT_NEAR(kept.z, built.z, 1e-6f) << when;
    EXPECT_NEAR(kept.w, built.w, 1e-6f) << when;
  };
  expectChain("at first");
  root.setLocalRotation(Quaternion::Euler(0, 75, 0));
  expectChain("after the root turned");
  mid.setRotation(Quaternion::Euler(0, 0, 0));
  expectChain("after the middle was set in world space");
  mid.SetParent(&other, false);
  expectChain("after the middle moved under another parent");
  mid.SetParent(nullptr, false);
  expectChain("without a parent");
  leaf.Rotate({0, 90, 0});
  expectChain("after the leaf itself turned");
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

namespace {

// Tracks OnEnable/OnDisable and the frame of its last Update, so that the callbacks and the
// frame loop can be checked against the activity flags.
class EnableTracker : public engine::Behaviour {
 public:
  void OnEnable() override { live = true; }
  void OnDisable() override { live = false; }
  void Update() override { lastUpdate = engine().time().frameCount; }
  bool live = false;
  long lastUpdate = -1;
};

bool ActiveByParentChain(const engine::GameObject& o) {
  for (const engine::Transform* t = &o.transform(); t; t = t->parent())
    if (!t->gameObject().activeSelf()) return false;
  return true;
}

}  // namespace

// The flags, the enable callbacks and which behaviours the frame updates, through random
// activation, re-parenting, enabling and destroying.
TEST_F(Transforms, ActiveInHierarchyFollowsEveryActivationAndReparenting) {
  for (std::uint64_t seed : {3u, 44u, 555u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    engine::Random r(seed);
    std::vector<engine::GameObject*> objects;
    // After each change and after the frame that follows it: the flags, the enable callbacks and
    // whether the frame updated each behaviour all agree with the parent chain.
    auto check = [&](const std::string& after) {
      for (engine::GameObject* o : objects) {
        ASSERT_EQ(o->activeInHierarchy(), ActiveByParentChain(*o)) << o->name() << " " << after;
        for (const auto* t : o->GetComponents<EnableTracker>())
          EXPECT_EQ(t->live, o->activeInHierarchy() && t->enabled()) << o->name() << " " << after;
      }
      engine_.Step(0.01);
      for (engine::GameObject* o : objects)
        for (const auto* t : o->GetComponents<EnableTracker>())
          EXPECT_EQ(t->lastUpdate == engine_.time().frameCount,
                    o->activeInHierarchy() && t->enabled())
              << o->name() << " updated after " << after;
    };
    for (int step = 0; step < 300; ++step) {
      int op = objects.size() < 4 ? 0 : r.Range(0, 8);
      auto pick = [&] {
        return objects[static_cast<std::size_t>(r.Range(0, int(objects.size())))];
      };
      std::string what;
      switch (op) {
        case 0: {  // created, sometimes under an existing (maybe inactive) object
          engine::Transform* parent =
              objects.empty() || r.Range(0, 2) ? nullptr : &pick()->transform();
          engine::GameObject* o = engine_.CreateGameObject("o" + std::to_string(step), parent);
          o->AddComponent<EnableTracker>();
          objects.push_back(o);
          what = "create " + o->name();
          break;
        }
        case 1:
        case 2: {
          engine::GameObject* o = pick();
          o->SetActive(!o->activeSelf());
          what = "toggle " + o->name();
          break;
        }
        case 3: {  // re-parented (cycles are refused), keeping or not the world pose
          engine::GameObject* o = pick();
          engine::GameObject* p = pick();
          o->transform().SetParent(&p->transform(), r.Range(0, 2) == 0);
          what = "parent " + o->name() + " under " + p->name();
          break;
        }
        case 4: {
          engine::GameObject* o = pick();
          o->transform().SetParent(nullptr);
          what = "unparent " + o->name();
          break;
        }
        case 5: {
          auto* t = pick()->GetComponent<EnableTracker>();
          t->setEnabled(!t->enabled());
          what = "enable toggle " + t->gameObject().name();
          break;
        }
        case 6: {  // a second tracker added, or one taken off again (the others keep running)
          engine::GameObject* o = pick();
          auto trackers = o->GetComponents<EnableTracker>();
          if (trackers.size() > 1) {
            engine_.Destroy(trackers.back());
            engine_.Step(0.01);
            what = "tracker off " + o->name();
          } else {
            o->AddComponent<EnableTracker>();
            what = "tracker on " + o->name();
          }
          break;
        }
        default: {  // destroyed with its subtree at the end of the frame
          engine::GameObject* o = pick();
          engine_.Destroy(o);
          engine_.Step(0.01);
          std::erase_if(objects, [&](engine::GameObject* x) {
            return std::none_of(engine_.objects().begin(), engine_.objects().end(),
                                [&](const auto& live) { return live.get() == x; });
          });
          what = "destroy";
        }
      }
      check(what);
      if (HasFatalFailure()) return;
    }
    for (engine::GameObject* o : objects) engine_.Destroy(o);
    engine_.Step(0.01);
  }
}

namespace {

// Notes, when it is enabled or disabled, whether another object is active in the hierarchy.
class Watcher : public engine::Behaviour {
 public:
  explicit Watcher(engine::GameObject* watched) : target(watched) {}
  void OnEnable() override { seen.push_back(target->activeInHierarchy()); }
  void OnDisable() override { seen.push_back(target->activeInHierarchy()); }
  engine::GameObject* target;
  std::vector<bool> seen;
};

}  // namespace

TEST_F(Transforms, ActivationHandlersSeeTheWholeSubtreeInItsNewState) {
  engine::GameObject* root = engine_.CreateGameObject("root");
  engine::GameObject* mid = engine_.CreateGameObject("mid", &root->transform());
  engine::GameObject* leaf = engine_.CreateGameObject("leaf", &mid->transform());
  auto* w = root->AddComponent<Watcher>(leaf);
  root->SetActive(false);
  root->SetActive(true);
  engine::GameObject* away = engine_.CreateGameObject("away");
  away->SetActive(false);
  root->transform().SetParent(&away->transform());  // deactivated by its new parent
  EXPECT_EQ(w->seen, (std::vector<bool>{true, false, true, false}));  // first: added while active
}
