// The animator: clips sampled between keys, transitions on a bool parameter, speed 0 freezing
// the pose, a disabled animator standing still, flag keys switching a bound bool, and a
// kinematic barrier that blocks a body.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

using engine::AnimationClip;
using engine::Animator;

// The roll falls in a straight line from 80 to 0 degrees over one second, so at time t it is 80 *
// (1 - t), for example 40 at 0.5 s. The tests below derive their expected angles and waiting times
// from this.
AnimationClip Lower() {
  AnimationClip c;
  c.name = "Lower";
  c.keys = {{0.0f, {0, 0, 0}, {0, 0, 80}}, {1.0f, {0, 0, 0}, {0, 0, 0}}};
  return c;
}

// Angles above 180 are folded to the negative side, so 350 reads as -10. Without this, a roll a
// hair below zero could read as nearly 360 and fail the checks against 0.
float Roll(const engine::GameObject* g) {
  float z = g->transform().localEulerAngles().z;
  return z > 180.0f ? z - 360.0f : z;
}

TEST(AnimationClip, SamplesBetweenKeysAndHoldsTheEnds) {
  AnimationClip c;
  c.keys = {{0.0f, {0, 0, 0}, {0, 0, 0}}, {2.0f, {4, 0, 0}, {0, 90, 0}}};
  // Times outside the keys take the nearest end. Between them the values are linear: 0.5 s is a
  // quarter of the 2 s clip, giving x = 4 * 0.25 = 1 and yaw = 90 * 0.25 = 22.5.
  struct Case {
    float time;
    float x;
    float yaw;
  } cases[] = {{-1, 0, 0}, {0, 0, 0}, {0.5f, 1, 22.5f}, {1, 2, 45}, {2, 4, 90}, {9, 4, 90}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.time);
    auto pose = c.Sample(k.time);
    EXPECT_NEAR(pose.position.x, k.x, 1e-4);
    EXPECT_NEAR(pose.rotation.y, k.yaw, 1e-3);
  }
  // With looping on, 2.5 s wraps round the 2 s length to 0.5 s, where x is 1. Without it, x would
  // hold at 4.
  c.loop = true;
  EXPECT_NEAR(c.Sample(2.5f).position.x, 1.0f, 1e-4) << "a looping clip starts again";
  // A true result from Validate() means a problem was found, so false is the good outcome here and
  // in the tests below.
  EXPECT_FALSE(c.Validate());
  // Both keys now sit at 0, so equal times are refused too, not just falling ones.
  c.keys[1].time = 0.0f;
  EXPECT_TRUE(c.Validate()) << "key times must rise";
}

class AnimatorTest : public ::testing::Test {
 protected:
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();

  // Builds an arm that rests at 80 degrees in Up, lowers when "active" turns true, and goes back
  // to Up from any state when it turns false. Up has a single key, so its pose is the same at
  // every time. The arm itself is handed out only when the caller passes a pointer for it.
  Animator* Barrier(engine::GameObject** out = nullptr) {
    engine::World::BuildScope scope(world);
    engine::GameObject* arm = world.CreateGameObject("Arm");
    auto* a = arm->AddComponent<Animator>();
    AnimationClip up;
    up.name = "Up";
    up.keys = {{0.0f, {0, 0, 0}, {0, 0, 80}}};
    a->states = {{"Up", up}, {"Lower", Lower()}};
    a->transitions = {{"Up", "Lower", "active", true}, {"", "Up", "active", false}};
    if (out) *out = arm;
    return a;
  }
};

TEST_F(AnimatorTest, AParameterTakesTheTransitionAndTheClipPlays) {
  engine::GameObject* arm = nullptr;
  Animator* a = Barrier(&arm);
  hw.StepSeconds(0.5);
  EXPECT_EQ(a->currentState(), "Up");
  EXPECT_NEAR(Roll(arm), 80.0f, 0.01f);
  a->SetBool("active", true);
  hw.StepSeconds(0.5);
  EXPECT_EQ(a->currentState(), "Lower");
  // The exact roll at 0.5 s is 40. The 10 degrees allowed on either side equal 0.125 s of the
  // clip, which leaves room for the steps spent on the transition.
  EXPECT_GT(Roll(arm), 30.0f);
  EXPECT_LT(Roll(arm), 50.0f) << "half way down after half the clip";
  hw.StepSeconds(1.0);
  EXPECT_NEAR(Roll(arm), 0.0f, 0.01f) << "the last key holds";
  a->SetBool("active", false);
  // A very short wait is enough because the single key of Up gives 80 degrees at once. A gradual
  // blend between the states would still be on its way here.
  hw.StepSeconds(0.05);
  EXPECT_EQ(a->currentState(), "Up") << "from any state back up";
  EXPECT_NEAR(Roll(arm), 80.0f, 0.01f);
}

TEST_F(AnimatorTest, SpeedZeroFreezesAndADisabledAnimatorStandsStill) {
  engine::GameObject* arm = nullptr;
  Animator* a = Barrier(&arm);
  a->SetBool("active", true);
  hw.StepSeconds(0.3);
  a->speed = 0.0f;
  // About 0.3 s into the clip the roll is near 80 * 0.7 = 56 degrees, well away from both ends, so
  // any further movement would show.
  float frozen = Roll(arm);
  float t = a->stateTime();
  hw.StepSeconds(2.0);
  EXPECT_FLOAT_EQ(Roll(arm), frozen);
  EXPECT_FLOAT_EQ(a->stateTime(), t);

  // Speed goes back to 1 before the animator is disabled, so the disabled flag alone has to hold
  // the pose.
  a->speed = 1.0f;
  a->SetEnabled(false);
  hw.StepSeconds(2.0);
  EXPECT_FLOAT_EQ(Roll(arm), frozen) << "disabled: no step at all";
  a->SetEnabled(true);
  // Two seconds outlast the one-second clip, so the arm ends on its last key.
  hw.StepSeconds(2.0);
  EXPECT_NEAR(Roll(arm), 0.0f, 0.01f);
}

TEST_F(AnimatorTest, PauseStopsTheClip) {
  engine::GameObject* arm = nullptr;
  Animator* a = Barrier(&arm);
  a->SetBool("active", true);
  hw.StepSeconds(0.3);
  float before = Roll(arm);
  // Frames still run in the next two seconds, but game time does not advance, so the clip stays
  // where it was.
  engine::Time::SetTimeScale(0.0f);
  hw.StepSeconds(2.0);
  EXPECT_FLOAT_EQ(Roll(arm), before);
  // The time scale is set through a static call and does not belong to this fixture's world, so it
  // is put back at the end.
  engine::Time::SetTimeScale(1.0f);
}

// A clip of flag keys only: the bound bool follows the keys, a replay writes them again from
// the start, an unbound or unkeyed property is left alone, and the object does not move.
TEST_F(AnimatorTest, FlagKeysSwitchABoundBoolAndAReplayStartsThemAgain) {
  engine::GameObject* sign = nullptr;
  Animator* a = nullptr;
  {
    engine::World::BuildScope scope(world);
    sign = world.CreateGameObject("Sign");
    sign->transform().SetLocalPosition({1, 2, 3});
    a = sign->AddComponent<Animator>();
    AnimationClip turn;
    turn.name = "Turn";
    turn.flags = {{0.0f, "parked", false}, {0.5f, "parked", true}};
    a->states = {{"Turn", turn}};
  }
  ASSERT_FALSE(a->Validate());
  std::vector<bool> written;
  bool other = false;
  // Each call is recorded, not just the latest value, so a setter called on every frame would make
  // the list grow and fail the checks below.
  a->BindFlag("parked", [&](bool v) { written.push_back(v); });
  a->BindFlag("other", [&](bool v) { other = v; });
  hw.StepSeconds(0.25);
  EXPECT_EQ(written, std::vector<bool>{false});
  hw.StepSeconds(0.5);
  EXPECT_EQ(written, (std::vector<bool>{false, true})) << "each value once, when it changes";
  hw.StepSeconds(1.0);
  EXPECT_EQ(written.size(), 2u) << "the last key holds without writing again";
  EXPECT_FALSE(other);
  EXPECT_EQ(sign->transform().localPosition(), engine::Vector3(1, 2, 3)) << "no pose keys: the object stays";

  // Playing the state that is already current restarts it: the key at 0 writes false again, and
  // 0.7 s later the key at 0.5 has written true.
  ASSERT_TRUE(a->Play("Turn"));
  hw.StepSeconds(0.1);
  EXPECT_EQ(written, (std::vector<bool>{false, true, false})) << "a replay starts from its first key";
  hw.StepSeconds(0.6);
  EXPECT_EQ(written.back(), true);
  EXPECT_FALSE(a->Play("Nowhere"));

  AnimationClip bad;
  bad.flags = {{0.5f, "parked", true}, {0.5f, "parked", false}};
  EXPECT_TRUE(bad.Validate()) << "flag times rise per property";
  bad.flags = {{0.0f, "", true}};
  EXPECT_TRUE(bad.Validate()) << "a flag names its property";
  EXPECT_TRUE(AnimationClip{}.Validate()) << "an empty clip";
  EXPECT_EQ(bad.FlagAt("parked", 1.0f), std::nullopt);
}

TEST(AnimatorPhysics, ALoweredKinematicBarrierBlocksASlidingBody) {
  // The arm turns about its pivot; the box reaches out along +X, so at 0 degrees it lies across
  // the path of a box sliding along +Z, and raised at 80 degrees it stands clear.
  auto run = [&](bool lower) {
    // Each run gets its own world, so the lowered and the raised case cannot affect each other.
    engine::testing::HeadlessWorld h;
    engine::World& w = h.world();
    engine::Animator* a = nullptr;
    engine::GameObject* slider = nullptr;
    {
      engine::World::BuildScope scope(w);
      engine::GameObject* pivot = w.CreateGameObject("Pivot");
      pivot->transform().SetLocalPosition({-3, 0.5f, 0});
      engine::GameObject* arm = w.CreateGameObject("Arm", &pivot->transform());
      auto* body = arm->AddComponent<engine::Rigidbody>();
      // Kinematic means the animator alone moves the arm, and the slider cannot push it aside.
      body->SetKinematic(true);
      auto* box = arm->AddComponent<engine::BoxCollider>();
      box->size = {6, 0.4f, 0.4f};
      // The centre lies half the length out, so the box runs from the pivot to 6 units along X,
      // world x from -3 to 3, across the slider at x = 0. Raised to 80 degrees it reaches only 6 *
      // cos 80, about 1 unit sideways, and ends near x = -2.
      box->center = {3, 0, 0};
      a = arm->AddComponent<Animator>();
      AnimationClip up;
      up.keys = {{0.0f, {0, 0, 0}, {0, 0, 80}}};
      a->states = {{"Up", up}, {"Lower", Lower()}};
      a->transitions = {{"Up", "Lower", "active", true}};
      slider = w.CreateGameObject("Slider");
      slider->transform().SetLocalPosition({0, 0.5f, -6});
      slider->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
      auto* rb = slider->AddComponent<engine::Rigidbody>();
      rb->SetMass(10);
      // The scene has no floor, so gravity would drop the slider below the arm before they meet.
      rb->SetUseGravity(false);
    }
    a->SetBool("active", lower);
    // The one-second Lower clip must be finished before the slider sets off.
    h.StepSeconds(1.5);
    // At 4 units a second for 3 s, a free slider goes from z = -6 to about 6. A blocked one stops
    // with its centre near -0.7, half its own depth plus half the arm's short of zero. The limits
    // of 0 and 3 lie between the two.
    slider->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 4});
    h.StepSeconds(3.0);
    return slider->transform().position().z;  // NOLINT
  };
  EXPECT_LT(run(true), 0.0f) << "the lowered arm stops it";
  EXPECT_GT(run(false), 3.0f) << "raised, the way is clear";
}

}  // namespace
