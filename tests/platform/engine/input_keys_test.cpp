// Keys held, pressed this frame and released this frame, as the scripted backend delivers them.
#include <gtest/gtest.h>

#include "platform/engine/testing/HeadlessWorld.h"

using namespace engine;

namespace {

// Drives one key through a table of frames in a single headless world. For each row it pushes the
// row's events, takes one step and compares the held, down and up queries with the row. The world
// is kept between rows, so a row starts from the state the one before it left, and the order of
// the table matters.
TEST(InputKeys, PressedHeldAndReleasedFrameByFrame) {
  engine::testing::HeadlessWorld hw;
  struct Frame {
    const char* what;
    std::vector<InputEvent> events;
    bool held, down, up;
  };
  const InputEvent press{InputEvent::Type::KeyDown, static_cast<int>(KeyCode::R)};
  const InputEvent release{InputEvent::Type::KeyUp, static_cast<int>(KeyCode::R)};
  const std::vector<Frame> frames = {
      {"nothing yet", {}, false, false, false},
      {"pressed", {press}, true, true, false},
      {"held", {}, true, false, false},
      {"a repeated key-down while held is not a new press", {press}, true, false, false},
      {"released", {release}, false, false, true},
      {"gone", {}, false, false, false},
      {"pressed and released in one frame", {press, release}, false, true, true},
      {"after the quick tap", {}, false, false, false},
      {"a release without a press", {release}, false, false, false},
  };
  for (const Frame& f : frames) {
    // The events go in before the step, because the queries below answer for the frame just
    // stepped.
    for (const InputEvent& e : f.events) hw.input().Push(e);
    hw.Step();
    EXPECT_EQ(Input::GetKey(KeyCode::R), f.held) << f.what;
    EXPECT_EQ(Input::GetKeyDown(KeyCode::R), f.down) << f.what;
    EXPECT_EQ(Input::GetKeyUp(KeyCode::R), f.up) << f.what;
    EXPECT_FALSE(Input::GetKey(KeyCode::H)) << "other keys stay up";
  }
}

}  // namespace
