// Time, fixed steps, timed routines and delayed calls, and what a time scale of 0 stops.
#include <gtest/gtest.h>

#include "platform/engine/testing/HeadlessWorld.h"

using namespace engine;

namespace {

// Runs a small probe component through simulated frames and checks when fixed steps, coroutines
// and delayed calls happen. The component's routines and named operations only bump counters or
// set flags, which the tests read back. A test starts the work on the shared component, advances
// the headless world by frames or seconds, then compares the counters, in some cases after
// changing the time scale or deactivating or destroying the object. Random number ranges and
// seeding are checked at the end without the fixture.
class Counter : public Component {
 public:
  Counter() {
    DefineOperation("Tick", [this] {
      ++invoked;
      ++ticksEver;
    });
    // Schedules Tick from inside a running delayed call, so one Chain adds two to invoked: one now
    // and one half a second later.
    DefineOperation("Chain", [this] {
      ++invoked;
      Invoke("Tick", 0.5f);
    });
  }
  void FixedUpdate() override { ++fixedSteps; }
  Routine Scaled(float s) {
    co_await WaitForSeconds{s};
    scaledDone = true;
  }
  Routine Real(float s) {
    co_await WaitForSecondsRealtime{s};
    realDone = true;
  }
  // Counts before it waits, so starting it already adds one and each later resume adds one more;
  // it never ends by itself.
  Routine Frames() {
    for (;;) {
      ++frames;
      co_await NextFrame{};
    }
  }
  Routine EndOfFrame() {
    co_await WaitForEndOfFrame{};
    endOfFrameAt = Time::frameCount();
  }
  static inline int ticksEver = 0;  // outlives the component
  int fixedSteps = 0;
  int invoked = 0;
  int frames = 0;
  // No frame is numbered -1, so a routine that never resumed cannot match the frame count.
  int endOfFrameAt = -1;
  bool scaledDone = false;
  bool realDone = false;
};

struct TimeTest : ::testing::Test {
  engine::testing::HeadlessWorld hw;
  World& world = hw.world();
  // Declared after hw and world because members are initialised in that order; the pointer must
  // not be used once a test has destroyed the object.
  Counter* c = world.CreateGameObject("c")->AddComponent<Counter>();
};

TEST_F(TimeTest, FixedStepsFollowScaledTime) {
  hw.StepSeconds(1.0);
  // One second divided by the 0.02 s step is 50; one step either way allows for where frames fall.
  EXPECT_NEAR(c->fixedSteps, 50, 1);
  EXPECT_NEAR(world.time().time, 1.0, 1.0 / 60 + 1e-9);
  EXPECT_FLOAT_EQ(world.time().fixedDeltaTime, 0.02f);

  Time::SetTimeScale(0.5f);
  int before = c->fixedSteps;
  hw.StepSeconds(1.0);
  // At half speed a real second is 0.5 s of scaled time, and 0.5 / 0.02 = 25.
  EXPECT_NEAR(c->fixedSteps - before, 25, 1);
}

TEST_F(TimeTest, TimeScaleZeroStopsScaledTimeButNotRealTime) {
  c->StartCoroutine(c->Scaled(0.5f));
  c->StartCoroutine(c->Real(0.5f));
  c->Invoke("Tick", 0.5f);
  // Set after the waits and the call are started, so all three are already pending when scaled
  // time stops.
  Time::SetTimeScale(0.0f);
  int stepsBefore = c->fixedSteps;
  double timeBefore = world.time().time;
  hw.StepSeconds(2.0);

  EXPECT_TRUE(c->realDone);
  EXPECT_FALSE(c->scaledDone);
  EXPECT_EQ(c->invoked, 0);
  EXPECT_EQ(c->fixedSteps, stepsBefore);
  // Compared exactly, because a scale of 0 adds nothing at all to the clock.
  EXPECT_EQ(world.time().time, timeBefore);
  EXPECT_EQ(world.time().deltaTime, 0.0f);
  EXPECT_GT(world.time().unscaledDeltaTime, 0.0f);

  Time::SetTimeScale(1.0f);
  // The frozen wait and call still have their full 0.5 s to go, which 0.6 s covers with some
  // frames to spare.
  hw.StepSeconds(0.6);
  EXPECT_TRUE(c->scaledDone);
  EXPECT_EQ(c->invoked, 1);
}

TEST_F(TimeTest, WaitsResumeOnTheFirstFrameTheyAreOver) {
  c->StartCoroutine(c->Scaled(0.35f));
  int frames = 0;
  // The cap of 100 makes a wait that never resumes fail on the count below instead of hanging the
  // test.
  while (!c->scaledDone && frames < 100) {
    hw.Step();
    ++frames;
  }
  // 0.35 s at 60 frames a second is 21 frames.
  EXPECT_EQ(frames, 21);
}

TEST_F(TimeTest, RoutinesOfNextFrameAndEndOfFrame) {
  c->StartCoroutine(c->Frames());
  EXPECT_EQ(c->frames, 1);  // runs at once up to its first wait
  hw.Step(3);
  // One from the start plus one for each of the three frames.
  EXPECT_EQ(c->frames, 4);
  c->StartCoroutine(c->EndOfFrame());
  hw.Step();
  EXPECT_EQ(c->endOfFrameAt, world.time().frameCount);
}

TEST_F(TimeTest, DeactivationStopsRoutinesButNotDelayedCalls) {
  c->StartCoroutine(c->Frames());
  c->StartCoroutine(c->Scaled(0.1f));
  c->Invoke("Tick", 0.1f);
  hw.Step();
  c->gameObject()->SetActive(false);
  // Checked before another frame runs: deactivation itself drops both routines.
  EXPECT_EQ(world.routineCount(), 0u);
  int frames = c->frames;
  hw.StepSeconds(0.5);
  EXPECT_EQ(c->frames, frames);
  EXPECT_FALSE(c->scaledDone);
  EXPECT_EQ(c->invoked, 1);

  // Reactivation does not bring the routine back, and starting one on an inactive object fails.
  c->gameObject()->SetActive(true);
  hw.Step();
  EXPECT_EQ(c->frames, frames);
  c->gameObject()->SetActive(false);
  // 0 is the id that stands for no routine started.
  EXPECT_EQ(c->StartCoroutine(c->Frames()), 0u);
}

TEST_F(TimeTest, DelayedCallsByName) {
  c->Invoke("Chain", 1.0f);
  EXPECT_TRUE(c->IsInvoking("Chain"));
  EXPECT_FALSE(c->IsInvoking("Tick"));
  hw.StepSeconds(1.0);
  EXPECT_EQ(c->invoked, 1);
  EXPECT_TRUE(c->IsInvoking("Tick"));  // scheduled by the call itself
  hw.StepSeconds(0.5);
  EXPECT_EQ(c->invoked, 2);
  EXPECT_FALSE(c->IsInvoking());

  c->InvokeRepeating("Tick", 0.0f, 0.25f);
  hw.StepSeconds(1.0);
  // Two calls from before plus about four at 0.25 s intervals; the tolerance covers the extra one
  // a zero first delay allows.
  EXPECT_NEAR(c->invoked, 2 + 4, 1);
  c->CancelInvoke("Tick");
  int n = c->invoked;
  hw.StepSeconds(1.0);
  EXPECT_EQ(c->invoked, n);

  c->Invoke("NoSuchOperation", 0.0f);
  EXPECT_TRUE(hw.log().Contains("NoSuchOperation", LogLevel::Error));
  EXPECT_FALSE(c->IsInvoking());
}

TEST_F(TimeTest, DelayedCallOfADestroyedComponentIsDropped) {
  c->Invoke("Tick", 0.1f);
  // Static, so it can still be read after the component is gone, but it is shared and has to be
  // zeroed first.
  Counter::ticksEver = 0;
  world.Destroy(c->gameObject());
  hw.StepSeconds(0.5);  // would crash or run on freed memory if kept
  EXPECT_EQ(world.objectCount(), 0u);
  EXPECT_EQ(Counter::ticksEver, 0);
}

TEST_F(TimeTest, RoutineThatDeactivatesItsOwnObject) {
  struct SelfStop : Component {
    Routine Run() {
      co_await NextFrame{};
      gameObject()->SetActive(false);
      co_await NextFrame{};
      reachedAfter = true;
    }
    bool reachedAfter = false;
  };
  auto* s = world.CreateGameObject("s")->AddComponent<SelfStop>();
  s->StartCoroutine(s->Run());
  hw.Step(3);
  EXPECT_FALSE(s->reachedAfter);
  EXPECT_EQ(world.routineCount(), 0u);
}

TEST_F(TimeTest, WaitUntilAndWaitForRoutine) {
  struct Waiter : Component {
    bool flag = false;
    int stage = 0;
    Routine Child() {
      co_await WaitUntil{[this] { return flag; }};
      stage = 1;
    }
    Routine Parent() {
      RoutineId child = StartCoroutine(Child());
      // The parent resumes only after the child has ended, so stage goes 0, 1, 2 and never back to
      // 1.
      co_await WaitForRoutine{child};
      stage = 2;
    }
  };
  auto* w = world.CreateGameObject("w")->AddComponent<Waiter>();
  w->StartCoroutine(w->Parent());
  hw.Step(5);
  EXPECT_EQ(w->stage, 0);
  w->flag = true;
  hw.Step(2);
  EXPECT_EQ(w->stage, 2);
}

TEST(Random, SeededAndInRange) {
  engine::testing::HeadlessWorld hw;
  std::vector<int> xs, ys;
  for (int i = 0; i < 1000; ++i) {
    int v = Random::Range(1000, 1500);
    ASSERT_GE(v, 1000);
    // Integer ranges leave out the upper bound, while the float check below lets it be reached.
    ASSERT_LT(v, 1500);
    xs.push_back(v);
  }
  // An empty integer range gives back its lower bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
  float f = Random::Range(0.25f, 0.5f);
  EXPECT_GE(f, 0.25f);
  EXPECT_LE(f, 0.5f);
  Random::InitState(1);
  for (int i = 0; i < 1000; ++i) ys.push_back(Random::Range(1000, 1500));
  // The same seed restarts the sequence, so the next 1000 draws must equal ys one by one.
  Random::InitState(1);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Random::Range(1000, 1500), ys[static_cast<size_t>(i)]);
  EXPECT_NE(*std::min_element(xs.begin(), xs.end()), *std::max_element(xs.begin(), xs.end()));
}

}  // namespace
