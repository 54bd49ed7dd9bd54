/*
 * Pins down when the engine calls its behaviours and when objects come and go. The tests build
 * objects directly or through a registered scene, advance the engine frame by frame with Step, Run
 * or RunFor, and compare the journal that their behaviours write, often clearing it first so that
 * only the calls of interest remain. Scene loads and destruction take effect at set points of a
 * frame, so many checks are made both before and after a step. The last test compares whole
 * frames, pass by pass, over a longer list of behaviours.
 */
#include <gmock/gmock.h>

#include "EngineFixture.h"

using enginetest::EngineTest;
using enginetest::Probe;
using ::testing::ElementsAre;

class Lifecycle : public EngineTest {
 protected:
};

TEST_F(Lifecycle, SceneBuildWakesInCreationOrderAfterEverythingExists) {
  Probe* first = nullptr;
  bool secondExistedAtAwake = false;
  struct Peek : engine::Behaviour {
    std::function<void()> fn;
    void Awake() override { fn(); }
  };
  engine_.RegisterScene(0, "menu", [&](engine::Engine& e) {
    auto* a = e.CreateGameObject("a");
    first = a->AddComponent<Probe>(j, "a");
    auto* peek = a->AddComponent<Peek>();
    // The function is set after AddComponent, which works only because Awake is held back during a
    // scene build. By then b exists too, although it is created later.
    peek->fn = [&] { secondExistedAtAwake = e.Find("b") != nullptr; };
    e.CreateGameObject("b")->AddComponent<Probe>(j, "b");
    EXPECT_TRUE(j.empty()) << "Awake must wait until the scene is built";
  });
  engine_.LoadScene(0);
  // LoadScene only asks for the scene. This one step builds it, wakes both objects, starts them
  // and gives them their first update.
  engine_.Step(0.016);
  EXPECT_TRUE(secondExistedAtAwake);
  EXPECT_THAT(j,
              ElementsAre("a:Awake", "a:OnEnable", "b:Awake", "b:OnEnable", "a:Start", "b:Start"));
  EXPECT_EQ(first->updates, 1);
}

TEST_F(Lifecycle, ComponentAddedDuringPlayStartsNextFrame) {
  auto* go = engine_.CreateGameObject("x");
  auto* p = go->AddComponent<Probe>(j, "x");
  // Outside a scene build, Awake and OnEnable run inside AddComponent, before any step.
  EXPECT_THAT(j, ElementsAre("x:Awake", "x:OnEnable"));
  engine_.Step(0.016);
  EXPECT_EQ(p->updates, 1);
  EXPECT_EQ(j.back(), "x:Start");
}

TEST_F(Lifecycle, ActivationPropagatesButRespectsInactiveChildren) {
  auto* parent = engine_.CreateGameObject("p");
  auto* child = engine_.CreateGameObject("c", &parent->transform());
  auto* grandchild = engine_.CreateGameObject("g", &child->transform());
  parent->AddComponent<Probe>(j, "p");
  child->AddComponent<Probe>(j, "c");
  // The object is switched off before its Probe is added, so that Probe isn't woken until the
  // object first becomes active.
  grandchild->SetActive(false);
  auto* g = grandchild->AddComponent<Probe>(j, "g");
  j.clear();
  parent->SetActive(false);
  EXPECT_THAT(j, ElementsAre("p:OnDisable", "c:OnDisable"));
  j.clear();
  // Switching the parent on again doesn't reach g, whose own flag is still off, so it stays
  // unawoken.
  parent->SetActive(true);
  EXPECT_THAT(j, ElementsAre("p:OnEnable", "c:OnEnable"));
  EXPECT_FALSE(g->awoken());
  j.clear();
  grandchild->SetActive(true);
  EXPECT_THAT(j, ElementsAre("g:Awake", "g:OnEnable"));
}

TEST_F(Lifecycle, InactiveAndDisabledBehavioursGetNoUpdate) {
  auto* a = engine_.CreateGameObject("a");
  auto* pa = a->AddComponent<Probe>(j, "a");
  auto* pb = engine_.CreateGameObject("b")->AddComponent<Probe>(j, "b");
  engine_.Step(0.016);
  a->SetActive(false);
  // One Probe is stopped through its object and the other through its own flag. Neither may count
  // any of the next three frames.
  pb->setEnabled(false);
  engine_.Run(3);
  EXPECT_EQ(pa->updates, 1);
  EXPECT_EQ(pb->updates, 1);
  pb->setEnabled(true);
  engine_.Step(0.016);
  EXPECT_EQ(pb->updates, 2);
}

TEST_F(Lifecycle, DestroyTakesEffectAtFrameEndAndEmptiesHandles) {
  auto* parent = engine_.CreateGameObject("p");
  auto* child = engine_.CreateGameObject("c", &parent->transform());
  auto* pc = child->AddComponent<Probe>(j, "c");
  // A Ref tests false once its target is destroyed, whereas the plain pointers above would be left
  // dangling.
  engine::Ref<Probe> ref(pc);
  engine::Ref<engine::GameObject> refObj(parent);
  engine_.Step(0.016);
  j.clear();
  engine_.Destroy(parent);
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  engine_.Step(0.016);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(refObj);
  EXPECT_TRUE(ref == nullptr);
  // Only the child carries a Probe, so these two lines show that destroying the parent takes its
  // children along.
  EXPECT_THAT(j, ElementsAre("c:OnDisable", "c:OnDestroy"));
  EXPECT_EQ(engine_.objectCount(), 0u);
}

TEST_F(Lifecycle, DestroyedThisFrameGetsNoFurtherUpdates) {
  struct Killer : engine::Behaviour {
    engine::GameObject* victim = nullptr;
    void Update() override { engine().Destroy(victim); }
  };
  // The killer is created before its victim and so updates first. The victim is still in memory
  // for the rest of the frame but must already be passed over.
  auto* k = engine_.CreateGameObject("k")->AddComponent<Killer>();
  auto* v = engine_.CreateGameObject("v")->AddComponent<Probe>(j, "v");
  v->logUpdates = true;
  k->victim = &v->gameObject();
  engine_.Step(0.016);
  EXPECT_EQ(std::count(j.begin(), j.end(), "v:Update"), 0);
  // The victim is then removed at the end of that same frame.
  EXPECT_EQ(j.back(), "v:OnDestroy");
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
  auto* go = engine_.CreateGameObject("x");
  auto* p = go->AddComponent<Probe>(j, "x");
  engine::Ref<Probe> ref(p);
  // Passing the component removes just that component, while passing its object would remove both.
  engine_.Destroy(p);
  engine_.Step(0.016);
  EXPECT_FALSE(ref);
  EXPECT_EQ(go->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(engine_.objectCount(), 1u);
}

TEST_F(Lifecycle, SceneLoadKeepsKeepAliveObjectsAndRebuilds) {
  int builds = 0;
  engine_.RegisterScene(0, "menu", [&](engine::Engine& e) {
    ++builds;
    e.CreateGameObject("scenery")->AddComponent<Probe>(j, "s");
  });
  auto* keeper = engine_.CreateGameObject("keeper");
  keeper->AddComponent<Probe>(j, "k");
  // The keeper belongs to no scene build, so if a load removed it nothing would create it again.
  engine_.DontDestroyOnLoad(keeper);
  engine_.LoadScene(0);
  engine_.Step(0.016);
  // The handle follows the first scenery object. After the second load it must be empty although
  // Find returns an object of the same name, which proves that the scene was rebuilt and not kept.
  engine::Ref<engine::GameObject> scenery(engine_.Find("scenery"));
  engine_.LoadScene(0);
  EXPECT_TRUE(scenery) << "loads happen at the start of the next frame";
  engine_.Step(0.016);
  EXPECT_FALSE(scenery);
  EXPECT_NE(engine_.Find("scenery"), nullptr);
  EXPECT_NE(engine_.Find("keeper"), nullptr);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(engine_.activeScene(), 0);
}

TEST_F(Lifecycle, LoadingAnUnknownSceneIsAnError) {
  engine_.LoadScene(7);
  EXPECT_TRUE(engine_.log().ContainsSubstring("no scene with build index 7"));
  // The bad index is refused in the call itself, so nothing is left waiting for the next frame.
  EXPECT_FALSE(engine_.sceneLoadPending());
}

TEST_F(Lifecycle, FixedStepsFollowGameTimeAndStopAtTimeScaleZero) {
  auto* p = engine_.CreateGameObject("x")->AddComponent<Probe>(j, "x");
  engine_.Step(0.0);
  // One second passes in frames of 0.01 s. Fifty fixed updates mean one for about every two
  // frames, and the margin of one allows for rounding in the sums.
  engine_.RunFor(1.0, 0.01);
  EXPECT_NEAR(p->fixedUpdates, 50, 1);
  engine_.time().timeScale = 0;
  int before = p->fixedUpdates;
  // Thirty more frames run, but game time stands still, so no fixed step comes due.
  engine_.Run(30);
  EXPECT_EQ(p->fixedUpdates, before);
  EXPECT_EQ(engine_.time().deltaTime, 0.0f);
}

TEST_F(Lifecycle, PauseReachesActiveBehavioursAndFlushesSettings) {
  engine_.CreateGameObject("a")->AddComponent<Probe>(j, "a");
  auto* off = engine_.CreateGameObject("b");
  off->AddComponent<Probe>(j, "b");
  off->SetActive(false);
  j.clear();
  // The changed value is not saved here, so the settings can be clean at the end only if pausing
  // or resuming wrote them.
  engine_.settings().SetInt("k", 3);
  engine_.Pause(true);
  engine_.Pause(false);
  EXPECT_THAT(j, ElementsAre("a:Pause", "a:Resume"));
  EXPECT_FALSE(engine_.settings().dirty());
}

TEST_F(Lifecycle, FindersSeeOnlyActiveObjectsUnlessAsked) {
  auto* a = engine_.CreateGameObject("a");
  auto* p = a->AddComponent<Probe>(j, "a");
  a->setTag("Player");
  a->SetActive(false);
  EXPECT_EQ(engine_.FindObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(engine_.FindObjectOfType<Probe>(true), p);
  EXPECT_EQ(engine_.FindWithTag("Player"), nullptr);
  a->SetActive(true);
  EXPECT_EQ(engine_.FindWithTag("Player"), a);
}

namespace {
// The usual single-instance pattern: the first copy becomes the instance, later ones remove
// themselves while waking.
struct Singleton : engine::Behaviour {
  // Being static, the handle outlives the engine of a single test, so the test that uses it resets
  // it at the end. It also empties itself when its target is destroyed, which lets a later copy
  // take over.
  static inline engine::Ref<Singleton> instance;
  int updates = 0;
  void Awake() override {
    if (instance && instance.get() != this) {
      engine().Destroy(&gameObject());
      // Returning here keeps the surplus copy from replacing the instance or marking itself to
      // survive scene loads.
      return;
    }
    instance = this;
    engine().DontDestroyOnLoad(&gameObject());
  }
  void Update() override { ++updates; }
};
}  // namespace

TEST_F(Lifecycle, SecondSingletonCopyDestroysItselfInAwake) {
  engine_.RegisterScene(0, "menu", [](engine::Engine& e) {
    e.CreateGameObject("manager")->AddComponent<Singleton>();
  });
  engine_.LoadScene(0);
  engine_.Step(0.016);
  Singleton* first = Singleton::instance.get();
  ASSERT_NE(first, nullptr);
  // The second load builds another manager while the first is still alive, so the new one must
  // remove itself in Awake.
  engine_.LoadScene(0);
  engine_.Run(2);
  EXPECT_EQ(Singleton::instance.get(), first);
  EXPECT_EQ(engine_.FindObjectsOfType<Singleton>().size(), 1u);
  // One update comes from the single step and two from Run(2), so the survivor missed no frame
  // during the reload.
  EXPECT_EQ(first->updates, 3);
  Singleton::instance.reset();
}

namespace {
// Behaviours with some of the three per-frame calls and not the others; the passes skip a
// behaviour for a call its type does not have, which no one may notice.
struct PassJournal {
  // Filled by the behaviours below with lines such as "4:FixedUpdate", in the order in which the
  // engine calls them.
  std::vector<std::string> lines;
};
struct UpdateOnly : engine::Behaviour {
  UpdateOnly(PassJournal& j, std::string n) : journal(j), name(std::move(n)) {}
  void Update() override { journal.lines.push_back(name + ":Update"); }
  PassJournal& journal;
  std::string name;
};
struct FixedAndLate : engine::Behaviour {
  FixedAndLate(PassJournal& j, std::string n) : journal(j), name(std::move(n)) {}
  void FixedUpdate() override { journal.lines.push_back(name + ":FixedUpdate"); }
  void LateUpdate() override { journal.lines.push_back(name + ":LateUpdate"); }
  PassJournal& journal;
  std::string name;
};
// Takes a place in the list between the other kinds but must never add a line.
struct NoFrameCalls : engine::Behaviour {};
}  // namespace

TEST_F(Lifecycle, EachPassReachesEveryBehaviourWithThatCallInCreationOrder) {
  PassJournal journal;
  std::vector<engine::GameObject*> objects;
  std::vector<engine::Behaviour*> behaviours;
  // The live behaviours in creation order, each with its kind: 0 Update only, 1 FixedUpdate and
  // LateUpdate, 2 none of the three.
  std::vector<std::pair<std::string, int>> live;
  // 29 objects (not a multiple of eight: the passes read their flags eight at a time), each with
  // one behaviour of a kind chosen by its number.
  for (int i = 0; i < 29; ++i) {
    auto* o = engine_.CreateGameObject("o" + std::to_string(i));
    objects.push_back(o);
    const std::string name = std::to_string(i);
    if (i % 3 == 0)
      behaviours.push_back(o->AddComponent<UpdateOnly>(journal, name));
    else if (i % 3 == 1)
      behaviours.push_back(o->AddComponent<FixedAndLate>(journal, name));
    else
      behaviours.push_back(o->AddComponent<NoFrameCalls>());
    live.emplace_back(name, i % 3);
  }
  // Gives the lines of one frame: each pass goes through the whole list before the next begins.
  // For objects 0 to 3 that is 1:FixedUpdate, 0:Update, 3:Update, 1:LateUpdate, and object 2 adds
  // nothing.
  auto expected = [](const std::vector<std::pair<std::string, int>>& list) {
    std::vector<std::string> lines;
    for (const auto& [name, kind] : list)
      if (kind == 1) lines.push_back(name + ":FixedUpdate");
    for (const auto& [name, kind] : list)
      if (kind == 0) lines.push_back(name + ":Update");
    for (const auto& [name, kind] : list)
      if (kind == 1) lines.push_back(name + ":LateUpdate");
    return lines;
  };
  // Filters a copy, so live itself stays as it is. It reads live at the time of the call, so after
  // the destruction below it starts from the shortened list.
  auto without = [&](std::initializer_list<const char*> names) {
    auto list = live;
    std::erase_if(list, [&](const auto& entry) {
      return std::find(names.begin(), names.end(), entry.first) != names.end();
    });
    return list;
  };
  auto frame = [&] {
    journal.lines.clear();
    // The little extra keeps rounding from leaving a frame just short of a fixed step. Over the
    // few frames run here it adds up to far less than a second step.
    engine_.Step(engine::Time::kFixedDeltaTime + 1e-5);  // one fixed step per frame
  };
  frame();  // Start
  for (int round = 0; round < 2; ++round) {
    frame();
    EXPECT_EQ(journal.lines, expected(live)) << "round " << round;
  }

  // Objects destroyed among them close the list up; the rest keep their calls.
  for (int i : {0, 1, 4, 9, 10, 17, 26}) engine_.Destroy(objects[static_cast<std::size_t>(i)]);
  live = without({"0", "1", "4", "9", "10", "17", "26"});
  // The objects go at the end of this frame, so the comparison uses the one after it, when the
  // list has closed up.
  frame();
  frame();
  EXPECT_EQ(journal.lines, expected(live));

  // Disabled and enabled again: the calls their types lack stay skipped, the others come back.
  behaviours[3]->setEnabled(false);
  // Number 3 has only Update and number 7 has FixedUpdate and LateUpdate, so between them all
  // three passes lose a behaviour. Both survived the destruction above.
  behaviours[7]->setEnabled(false);
  frame();
  EXPECT_EQ(journal.lines, expected(without({"3", "7"})));
  behaviours[3]->setEnabled(true);
  behaviours[7]->setEnabled(true);
  frame();
  EXPECT_EQ(journal.lines, expected(live));

  // A behaviour added after the list was closed up gets its calls from its first frame on.
  engine_.CreateGameObject("late")->AddComponent<FixedAndLate>(journal, "late");
  // Kind 1 goes at the end of the list, since the new behaviour was created last and must come
  // last in its passes.
  live.emplace_back("late", 1);
  frame();  // its Start
  frame();
  EXPECT_EQ(journal.lines, expected(live));
}
