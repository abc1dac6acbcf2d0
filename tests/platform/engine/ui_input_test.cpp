// The input the UI and the driving controls read: touch phases, the first touch as mouse
// button 0, and the named axes from keys, controller sticks and the mouse.
#include <gtest/gtest.h>

#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

// Feeds scripted touch, key, controller and mouse events to a headless world and checks the input
// state that results. The tests follow one cycle: queue events through hw.input(), step a frame,
// then read through in(). State carries over between frames, so touches, held keys and ramped axes
// depend on the steps that came before.
class InputTest : public ::testing::Test {
 protected:
  InputTest() { hw.Step(); }  // the first frame has no time step
  const InputState& in() { return hw.world().input(); }
  // Searches the current touches by id and returns a copy, or nothing once that finger is no
  // longer listed.
  std::optional<Touch> Finger(int id) {
    for (const Touch& t : in().touches())
      if (t.fingerId == id) return t;
    return std::nullopt;
  }
  testing::HeadlessWorld hw;
};

TEST_F(InputTest, TouchGoesThroughItsPhases) {
  // One row is one frame: the events to queue, then the touch expected after the step. Rows build
  // on each other, so their order matters.
  struct Frame {
    std::function<void(ScriptedInput&)> act;
    std::optional<TouchPhase> phase;  // none: the touch is gone
    Vector2 position, delta;
  };
  const Frame frames[] = {
      {[](ScriptedInput& s) { s.TouchDown(7, {100, 200}); }, TouchPhase::Began, {100, 200}, {0, 0}},
      {[](ScriptedInput&) {}, TouchPhase::Stationary, {100, 200}, {0, 0}},
      {[](ScriptedInput& s) {
         // Two moves in one frame merge into one delta, measured from the last frame's position:
         // (130, 180) - (100, 200) = (30, -20).
         s.TouchMove(7, {110, 190});
         s.TouchMove(7, {130, 180});
       },
       TouchPhase::Moved, {130, 180}, {30, -20}},
      {[](ScriptedInput&) {}, TouchPhase::Stationary, {130, 180}, {0, 0}},
      {[](ScriptedInput& s) { s.TouchUp(7, {131, 180}); }, TouchPhase::Ended, {131, 180}, {1, 0}},
      {[](ScriptedInput&) {}, std::nullopt, {}, {}},
  };
  int n = 0;
  for (const Frame& f : frames) {
    SCOPED_TRACE(n++);
    f.act(hw.input());
    hw.Step();
    auto t = Finger(7);
    // Stops on a mismatch, which keeps *f.phase below from reading an empty optional.
    ASSERT_EQ(t.has_value(), f.phase.has_value());
    if (!t) continue;
    EXPECT_EQ(t->phase, *f.phase);
    EXPECT_EQ(t->position, f.position);
    EXPECT_EQ(t->deltaPosition, f.delta);
  }
}

// A tap shorter than a frame is spread over two: the release is held back a frame, so code that
// polls once a frame sees both the press and the release.
TEST_F(InputTest, TouchBeganAndEndedInOneFrameShowsBothPhases) {
  hw.input().TouchDown(1, {50, 50});
  hw.input().TouchUp(1, {50, 50});
  hw.Step();
  ASSERT_TRUE(Finger(1));
  EXPECT_EQ(Finger(1)->phase, TouchPhase::Began);
  hw.Step();
  ASSERT_TRUE(Finger(1));
  EXPECT_EQ(Finger(1)->phase, TouchPhase::Ended);
  EXPECT_TRUE(in().GetMouseButtonUp(0));
  hw.Step();
  EXPECT_EQ(in().touchCount(), 0);
}

TEST_F(InputTest, FirstTouchDoublesAsMouseButtonZero) {
  hw.input().TouchDown(4, {300, 400});
  hw.Step();
  EXPECT_TRUE(in().GetMouseButtonDown(0));
  EXPECT_TRUE(in().GetMouseButton(0));
  EXPECT_EQ(in().mousePosition(), Vector2(300, 400));

  hw.input().TouchDown(9, {900, 100});  // a second finger is not the mouse
  hw.Step();
  EXPECT_FALSE(in().GetMouseButtonDown(0));
  EXPECT_EQ(in().mousePosition(), Vector2(300, 400));
  EXPECT_EQ(in().touchCount(), 2);

  hw.input().TouchMove(9, {950, 120});
  hw.Step();
  EXPECT_EQ(in().mousePosition(), Vector2(300, 400));
  hw.input().TouchMove(4, {320, 380});
  hw.Step();
  EXPECT_EQ(in().mousePosition(), Vector2(320, 380));
  // From (300, 400) to (320, 380); the other finger's moves add nothing.
  EXPECT_EQ(in().mouseDelta(), Vector2(20, -20));

  hw.input().TouchUp(9, {950, 120});
  hw.Step();
  EXPECT_TRUE(in().GetMouseButton(0)) << "lifting the second finger released the mouse";
  hw.input().TouchUp(4, {320, 380});
  hw.Step();
  EXPECT_TRUE(in().GetMouseButtonUp(0));
  EXPECT_FALSE(in().GetMouseButton(0));
}

TEST_F(InputTest, KeyAxesRampAndSnapBackOnReversal) {
  const float step = 3.0f / 60.0f;  // 3 units a second at 60 frames a second
  hw.input().KeyDown(KeyCode::D);
  hw.Step();
  EXPECT_NEAR(in().GetAxis("Horizontal"), step, 1e-5f);
  EXPECT_FLOAT_EQ(in().GetAxisRaw("Horizontal"), 1.0f);
  // The ramp needs 1 / 0.05 = 20 frames, so after 30 more it is held at 1.
  hw.Step(30);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 1.0f);

  hw.input().KeyUp(KeyCode::D);
  hw.input().KeyDown(KeyCode::LeftArrow);
  hw.Step();
  // Ramping down from 1 would give 0.95 here; dropping to zero first gives -0.05.
  EXPECT_NEAR(in().GetAxis("Horizontal"), -step, 1e-5f) << "reversing did not snap through zero";
  hw.input().KeyDown(KeyCode::RightArrow);  // both ways at once cancel
  hw.Step();
  EXPECT_FLOAT_EQ(in().GetAxisRaw("Horizontal"), 0.0f);
  hw.input().KeyUp(KeyCode::LeftArrow);
  hw.input().KeyUp(KeyCode::RightArrow);
  hw.input().KeyDown(KeyCode::W);
  hw.Step(20);
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), 0.0f);
  EXPECT_FLOAT_EQ(in().GetAxis("Vertical"), 1.0f);
  hw.input().KeyUp(KeyCode::W);
  hw.Step(10);
  // Release runs down at the same rate: 1 - 10 * 0.05 = 0.5.
  EXPECT_NEAR(in().GetAxis("Vertical"), 1.0f - 10 * step, 1e-4f);
}

TEST_F(InputTest, ControllerSticksFeedTheAxes) {
  // Smoothed and raw reads must agree in each row, as sticks skip the ramp that keys go through.
  // The row with 3.0 shows the clamp to 1.
  struct Case {
    ControllerAxis axis;
    float value;
    const char* name;
    float expected;
  } cases[] = {
      {ControllerAxis::LeftX, 0.5f, "Horizontal", 0.5f},  {ControllerAxis::LeftX, -1.0f, "Horizontal", -1.0f},
      {ControllerAxis::LeftX, 0.1f, "Horizontal", 0.0f},  // inside the dead zone
      {ControllerAxis::LeftY, -0.8f, "Vertical", -0.8f},  {ControllerAxis::LeftY, 3.0f, "Vertical", 1.0f},
      {ControllerAxis::RightX, 0.6f, "Mouse X", 0.6f},    {ControllerAxis::RightY, -0.4f, "Mouse Y", -0.4f},
  };
  for (const Case& c : cases) {
    hw.input().Axis(c.axis, c.value);
    hw.Step();
    EXPECT_NEAR(in().GetAxis(c.name), c.expected, 1e-5f) << c.name << " " << c.value;
    EXPECT_NEAR(in().GetAxisRaw(c.name), c.expected, 1e-5f) << c.name << " " << c.value;
    // Centres the stick so its value does not carry into the next row, which may read the same
    // named axis.
    hw.input().Axis(c.axis, 0.0f);
    hw.Step();
  }
  // Keys and the stick together: the larger one counts.
  hw.input().Axis(ControllerAxis::LeftX, -0.4f);
  hw.input().KeyDown(KeyCode::D);
  hw.Step();
  EXPECT_FLOAT_EQ(in().GetAxisRaw("Horizontal"), 1.0f);
  // The two reads differ in the same frame: raw, the key's 1 beats 0.4, but the ramped key has
  // only reached 0.05, so the stick's -0.4 is larger in size.
  EXPECT_FLOAT_EQ(in().GetAxis("Horizontal"), -0.4f);
}

TEST_F(InputTest, MouseAxesReadThisFramesMovement) {
  // Sets the starting point in a frame of its own, so the next move measures (30, -10).
  hw.input().MouseMove({100, 100});
  hw.Step();
  hw.input().MouseMove({130, 90});
  hw.input().Push({InputEvent::Type::MouseWheel, 0, 0, 2});
  hw.Step();
  // Movement and wheel are both scaled by a tenth: 30 pixels read as 3, and a wheel value of 2
  // reads as 0.2.
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse X"), 3.0f);
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse Y"), -1.0f);
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse ScrollWheel"), 0.2f);
  hw.Step();
  // Movement counts for one frame only, so a step without new events reads zero.
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse X"), 0.0f);
  EXPECT_FLOAT_EQ(in().GetAxis("Mouse ScrollWheel"), 0.0f);
  // An axis name that is not known reads 0 and logs a warning.
  EXPECT_FLOAT_EQ(in().GetAxis("Jump"), 0.0f);
  EXPECT_TRUE(hw.log().Contains("Jump", LogLevel::Warning));
}

}  // namespace
}  // namespace engine
