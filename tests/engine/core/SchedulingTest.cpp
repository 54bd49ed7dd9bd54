/*
 * Checks how the engine orders and times work: calls invoked by name after a delay, coroutine
 * routines, and functions posted from another thread. The tests drive frames by hand with Step,
 * Run and RunFor, so no real waiting is involved. Many of them compare the fixture's journal j,
 * which probes and routines append to, with an expected sequence. The journal is shared by all
 * probes of a test, so it has to be cleared after set-up and before the part being measured.
 */
#include <gmock/gmock.h>

#include <thread>

#include "EngineFixture.h"

using enginetest::EngineTest;
using enginetest::Probe;
using ::testing::ElementsAre;

class Scheduling : public EngineTest {
 protected:
  // A started probe with a clean journal.
  Probe* MakeProbe(const char* name) {
    auto* p = engine_.CreateGameObject(name)->AddComponent<Probe>(j, name);
    // A step of zero length runs the start-up callbacks without moving game time. The entries they
    // write are then cleared, along with those of probes made earlier.
    engine_.Step(0);
    j.clear();
    return p;
  }
};

TEST_F(Scheduling, InvokeRunsInDueThenSchedulingOrder) {
  auto* a = MakeProbe("a");
  auto* b = MakeProbe("b");
  j.clear();
  // Pong and Ping of a fall due together at 0.5, and Pong is asked for first, so the expected
  // order follows scheduling and not the names. b:Ping comes first because 0.2 is earlier.
  a->Invoke("Pong", 0.5);
  b->Invoke("Ping", 0.2);
  a->Invoke("Ping", 0.5);
  engine_.RunFor(0.19, 0.01);
  EXPECT_TRUE(j.empty());
  engine_.RunFor(0.6, 0.01);
  EXPECT_THAT(j, ElementsAre("b:Ping", "a:Pong", "a:Ping"));
}

TEST_F(Scheduling, ZeroDelayFromUpdateRunsThisFrameButNeverInsideTheCaller) {
  struct Caller : engine::Behaviour {
    Probe* target = nullptr;
    std::vector<std::string>* j = nullptr;
    void Update() override {
      // If Invoke ran a zero-delay call on the spot, "p:Ping" would reach the journal before
      // "after Invoke".
      target->Invoke("Ping", 0);
      j->push_back("after Invoke");
    }
  };
  auto* p = MakeProbe("p");
  auto* c = engine_.CreateGameObject("c")->AddComponent<Caller>();
  c->target = p;
  c->j = &j;
  engine_.Step(0.016);
  j.clear();
  engine_.Step(0.016);
  ASSERT_GE(j.size(), 2u);
  EXPECT_EQ(j[0], "after Invoke");
  EXPECT_EQ(j[1], "p:Ping");
}

TEST_F(Scheduling, CallScheduledByATimedCallWaitsForTheNextFrame) {
  struct Chain : engine::Behaviour {
    std::vector<long> frames;
    void Tick() {
      frames.push_back(engine().time().frameCount);
      // Ticks 1 and 2 schedule a successor and tick 3 does not, so the five frames leave room to
      // spare and a fourth entry would be an error.
      if (frames.size() < 3) Invoke("Tick", 0);
    }
    const engine::InvokeTable& invokeTable() const override {
      // Static because the function returns a reference, which must outlive the call.
      static const auto t = engine::InvokeTable::Of<Chain>({{"Tick", &Chain::Tick}});
      return t;
    }
  };
  auto* c = engine_.CreateGameObject("c")->AddComponent<Chain>();
  c->Invoke("Tick", 0);
  engine_.Run(5);
  ASSERT_EQ(c->frames.size(), 3u);
  EXPECT_EQ(c->frames[1], c->frames[0] + 1);
  EXPECT_EQ(c->frames[2], c->frames[1] + 1);
}

TEST_F(Scheduling, InvokeRunsWhileInactiveAndIsDroppedAfterDestroy) {
  auto* a = MakeProbe("a");
  auto* b = MakeProbe("b");
  j.clear();
  a->Invoke("Ping", 0.1);
  b->Invoke("Ping", 0.1);
  a->gameObject().SetActive(false);
  // Drops what the deactivation of a wrote, so the expected list begins with the destruction of b.
  j.clear();
  engine_.Destroy(&b->gameObject());
  engine_.RunFor(0.3);
  EXPECT_THAT(j, ElementsAre("b:OnDisable", "b:OnDestroy", "a:Ping"));
}

TEST_F(Scheduling, InvokeOfAnUnknownNameIsLoggedAndIgnored) {
  auto* a = MakeProbe("a");
  a->Invoke("Nope", 0);
  engine_.Run(2);
  EXPECT_TRUE(engine_.log().ContainsSubstring("no operation named Nope"));
}

TEST_F(Scheduling, TimedCallsFollowGameTimeNotRealTime) {
  auto* a = MakeProbe("a");
  j.clear();
  a->Invoke("Ping", 1.0);
  engine_.time().timeScale = 0;
  // Three seconds pass at scale 0, well over the delay of 1.0, and still nothing runs.
  engine_.RunFor(3.0);
  EXPECT_TRUE(j.empty());
  engine_.time().timeScale = 1;
  engine_.RunFor(1.1);
  EXPECT_THAT(j, ElementsAre("a:Ping"));
}

// Routines --------------------------------------------------------------------------------------

engine::Routine Steps(std::vector<std::string>& j, engine::Engine& e) {
  // The routine keeps references to j and e across its waits, so both must outlive it.
  long f0 = e.time().frameCount;
  j.push_back("start");
  co_await engine::NextFrame{};
  j.push_back("next+" + std::to_string(e.time().frameCount - f0));
  co_await engine::WaitSeconds{0.5};
  // The comparison prints as 1 or 0, hence "waited@1" in the test.
  j.push_back("waited@" + std::to_string(e.time().time >= 0.5));
}

TEST_F(Scheduling, RoutineRunsAtOnceThenResumesPerFrameOrder) {
  auto* a = MakeProbe("a");
  engine_.Step(0.1);
  j.clear();
  a->StartCoroutine(Steps(j, engine_));
  EXPECT_THAT(j, ElementsAre("start"));
  engine_.Step(0.1);
  EXPECT_THAT(j, ElementsAre("start", "next+1"));
  // The wait of 0.5 began in the previous step: 0.35 is too short, and a further 0.3 passes it.
  engine_.RunFor(0.35, 0.1);
  EXPECT_EQ(j.size(), 2u);
  engine_.RunFor(0.3, 0.1);
  EXPECT_THAT(j, ElementsAre("start", "next+1", "waited@1"));
  EXPECT_EQ(engine_.routines().count(), 0u);
}

// Has no end of its own: it stops when its owner is destroyed or its handle is stopped. The first
// tick comes inside StartCoroutine, before any frame.
engine::Routine Forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await engine::NextFrame{};
  }
}

TEST_F(Scheduling, RoutineEndsWithItsOwnerAndSurvivesDeactivation) {
  auto* a = MakeProbe("a");
  int ticks = 0;
  a->StartCoroutine(Forever(ticks));
  a->gameObject().SetActive(false);
  engine_.Run(3);
  EXPECT_EQ(ticks, 4) << "deactivation does not stop a routine";
  engine_.Destroy(&a->gameObject());
  engine_.Run(3);
  EXPECT_EQ(ticks, 5) << "the frame of the destroy still resumes; afterwards it is gone";
  EXPECT_EQ(engine_.routines().count(), 0u);
}

engine::Routine Child(std::vector<std::string>& j) {
  co_await engine::WaitSeconds{0.2};
  j.push_back("child done");
}

engine::Routine Parent(engine::Behaviour& owner, std::vector<std::string>& j) {
  // The child gets the same owner, and the parent stays suspended until the child has finished.
  co_await owner.StartCoroutine(Child(j));
  j.push_back("parent resumed");
}

TEST_F(Scheduling, RoutineCanAwaitAnotherAndStopWorks) {
  auto* a = MakeProbe("a");
  j.clear();
  a->StartCoroutine(Parent(*a, j));
  engine_.RunFor(0.5);
  EXPECT_THAT(j, ElementsAre("child done", "parent resumed"));
  int ticks = 0;
  auto h = a->StartCoroutine(Forever(ticks));
  // One tick at the start and two frames make 3; the three frames after the stop must add none.
  engine_.Run(2);
  a->StopCoroutine(h);
  engine_.Run(3);
  EXPECT_EQ(ticks, 3);
}

engine::Routine Throws() {
  // Waiting first makes the throw happen in the frame loop and not inside StartCoroutine.
  co_await engine::NextFrame{};
  throw std::runtime_error("boom");
}

TEST_F(Scheduling, RoutineErrorIsLoggedAndEndsOnlyThatRoutine) {
  auto* a = MakeProbe("a");
  a->StartCoroutine(Throws());
  engine_.Run(2);
  EXPECT_TRUE(engine_.log().ContainsSubstring("Routine ended by an error: boom"));
  EXPECT_GT(a->updates, 0);
}

TEST_F(Scheduling, TimeScaleZeroFreezesGameTimeWaitsUntilResumed) {
  auto* a = MakeProbe("a");
  bool done = false;
  // The flag is a parameter and not a capture, since captures live in the lambda object while
  // parameters are kept in the coroutine's own frame.
  auto r = [](bool& d) -> engine::Routine {
    co_await engine::WaitSeconds{0.5};
    d = true;
  };
  a->StartCoroutine(r(done));
  engine_.RunFor(0.3);
  engine_.time().timeScale = 0;
  engine_.RunFor(5.0);
  EXPECT_FALSE(done);
  engine_.time().timeScale = 1;
  engine_.RunFor(0.3);
  EXPECT_TRUE(done);
}

TEST_F(Scheduling, RealTimeWaitKeepsRunningAtTimeScaleZero) {
  auto* a = MakeProbe("a");
  bool done = false;
  auto r = [](bool& d) -> engine::Routine {
    co_await engine::WaitRealSeconds{0.3};
    d = true;
  };
  a->StartCoroutine(r(done));
  engine_.time().timeScale = 0;
  engine_.RunFor(0.5);
  EXPECT_TRUE(done);
}

TEST_F(Scheduling, MainThreadQueueRunsPostsFromOtherThreadsAtFrameStart) {
  std::vector<int> got;
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) engine_.mainThread().Post([&got, i] { got.push_back(i); });
  });
  // Joining first means every post is queued before the step, and got is touched by the test's
  // thread alone.
  worker.join();
  EXPECT_TRUE(got.empty());
  engine_.Step(0.016);
  ASSERT_EQ(got.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], i);
}
