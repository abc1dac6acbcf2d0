// The SDL input backend: SDL events pushed into SDL's own queue come out as engine events in
// screen pixels from the bottom-left. Needs SDL's video (the off-screen driver is enough).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "support/Gl.h"
#include "platform/engine/sdl/SdlInput.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

using T = InputEvent::Type;

class SdlInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions wo;
    wo.width = 400;
    wo.height = 200;
    wo.vsync = false;
    std::string why;
    window = SdlWindow::Open(wo, nullptr, &why);
    if (!window) SKIP_OR_FAIL_WITHOUT_GL(why);
    input = std::make_unique<SdlInput>(window);
    std::vector<InputEvent> first;
    input->Poll(first);  // the opening Resize and whatever SDL queued on start-up
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].type, T::Resize);
    EXPECT_EQ(first[0].x, 400);
    EXPECT_EQ(first[0].y, 200);
  }
  void TearDown() override {
    input.reset();
    window.reset();
  }
  std::vector<InputEvent> Deliver(std::initializer_list<SDL_Event> events) {
    for (SDL_Event e : events) SDL_PushEvent(&e);
    std::vector<InputEvent> out;
    input->Poll(out);
    return out;
  }
  static SDL_Event Key(Uint32 type, SDL_Keycode k, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
  }
  static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }
  std::shared_ptr<SdlWindow> window;
  std::unique_ptr<SdlInput> input;
};

TEST_F(SdlInputTest, KeysMapAndRepeatsAreDropped) {
  auto out = Deliver({Key(SDL_KEYDOWN, SDLK_w), Key(SDL_KEYDOWN, SDLK_w, 1), Key(SDL_KEYUP, SDLK_LEFT),
                      Key(SDL_KEYDOWN, SDLK_7), Key(SDL_KEYDOWN, SDLK_F12), Key(SDL_KEYDOWN, SDLK_CAPSLOCK)});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].type, T::KeyDown);
  EXPECT_EQ(out[0].code, static_cast<int>(KeyCode::W));
  EXPECT_EQ(out[1].type, T::KeyUp);
  EXPECT_EQ(out[1].code, static_cast<int>(KeyCode::LeftArrow));
  EXPECT_EQ(out[2].code, static_cast<int>(KeyCode::Alpha7));
  EXPECT_EQ(out[3].code, static_cast<int>(KeyCode::F12));
}

TEST_F(SdlInputTest, MouseIsFlippedToBottomLeftAndTouchMiceAreIgnored) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = 10;
  down.button.y = 30;
  SDL_Event fromTouch = down;
  fromTouch.button.which = SDL_TOUCH_MOUSEID;
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1.0f;
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  auto out = Deliver({down, fromTouch, wheel});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, T::MouseButtonDown);
  EXPECT_EQ(out[0].code, 0);
  EXPECT_EQ(out[0].x, 10);
  EXPECT_EQ(out[0].y, 170);  // 200 high: 30 from the top is 170 from the bottom
  EXPECT_EQ(out[1].type, T::MouseWheel);
  EXPECT_EQ(out[1].y, -1.0f);
}

// SDL's finger ids are large and arbitrary; the engine's are small and reused, like a phone's.
TEST_F(SdlInputTest, FingersGetSmallReusedIdsAndPixelPositions) {
  auto out = Deliver({Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.25f), Finger(SDL_FINGERDOWN, 77, 0.5f, 1.0f),
                      Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.5f), Finger(SDL_FINGERUP, 9001, 0.5f, 0.5f),
                      Finger(SDL_FINGERDOWN, 5, 0, 0), Finger(SDL_FINGERMOTION, 123456, 0.1f, 0.1f)});
  ASSERT_EQ(out.size(), 5u) << "a finger SDL never put down is ignored";
  EXPECT_EQ(out[0].type, T::TouchDown);
  EXPECT_EQ(out[0].code, 0);
  EXPECT_EQ(out[0].x, 100);
  EXPECT_EQ(out[0].y, 150);
  EXPECT_EQ(out[1].code, 1);
  EXPECT_EQ(out[1].y, 0);
  EXPECT_EQ(out[2].type, T::TouchMove);
  EXPECT_EQ(out[2].code, 0);
  EXPECT_EQ(out[3].type, T::TouchUp);
  EXPECT_EQ(out[4].type, T::TouchDown);
  EXPECT_EQ(out[4].code, 0) << "the freed id is taken again";
}

TEST_F(SdlInputTest, FocusChangesArriveOnceAndClosingQuits) {
  SDL_Event bg{};
  bg.type = SDL_APP_WILLENTERBACKGROUND;
  SDL_Event fg{};
  fg.type = SDL_APP_DIDENTERFOREGROUND;
  auto out = Deliver({Window(SDL_WINDOWEVENT_FOCUS_LOST), bg, fg, Window(SDL_WINDOWEVENT_FOCUS_GAINED),
                      Window(SDL_WINDOWEVENT_CLOSE)});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].type, T::Background);
  EXPECT_EQ(out[1].type, T::Foreground);
  EXPECT_EQ(out[2].type, T::Quit);
}

TEST_F(SdlInputTest, ControllerSticksPointUpAndTriggersStayPositive) {
  auto axis = [](Uint8 a, Sint16 v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = a;
    e.caxis.value = v;
    return e;
  };
  SDL_Event button{};
  button.type = SDL_CONTROLLERBUTTONDOWN;
  button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  auto out = Deliver({axis(SDL_CONTROLLER_AXIS_LEFTY, -32768), axis(SDL_CONTROLLER_AXIS_LEFTX, 16384),
                      axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767), button});
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].code, static_cast<int>(ControllerAxis::LeftY));
  EXPECT_FLOAT_EQ(out[0].x, 1.0f) << "stick pushed up reads as forward";
  EXPECT_NEAR(out[1].x, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(out[2].x, 1.0f);
  EXPECT_EQ(out[3].type, T::ControllerButtonDown);
  EXPECT_EQ(out[3].code, static_cast<int>(ControllerButton::A));
}

TEST_F(SdlInputTest, AResizedWindowReportsItsNewSize) {
  SDL_SetWindowSize(SDL_GetWindowFromID(window->windowId()), 320, 240);
  SDL_PumpEvents();
  auto out = Deliver({});
  auto resize = std::find_if(out.begin(), out.end(), [](const InputEvent& e) { return e.type == T::Resize; });
  ASSERT_NE(resize, out.end());
  EXPECT_EQ(resize->x, 320);
  EXPECT_EQ(resize->y, 240);
}

// A virtual pad stands in for a plugged-in controller: it is opened when it arrives, feeds the
// sticks, and pulling it out lets go of everything it held (SDL recentres a pad as it leaves;
// the backend also zeroes everything, for drivers that do not).
TEST_F(SdlInputTest, APulledControllerLeavesNothingHeld) {
  // The off-screen window never has focus, and SDL drops pad events for unfocused apps.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
  if (device < 0) SKIP_OR_FAIL_WITHOUT_GL(std::string("no virtual joystick: ") + SDL_GetError());
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
  Deliver({});  // the pad arrives and is opened
  SDL_Joystick* pad = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(pad, nullptr) << "the backend opened the controller";
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);  // SDL takes a first value as rest
  Deliver({});
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);

  testing::TempDir dir;
  World::Config config;
  config.dataDir = dir.path();
  config.backends.input = std::move(input);
  World world(std::move(config));
  world.Tick();
  EXPECT_FLOAT_EQ(world.input().GetControllerAxis(ControllerAxis::LeftX), 1.0f);
  EXPECT_TRUE(world.input().GetControllerButton(ControllerButton::A));
  EXPECT_FLOAT_EQ(world.input().GetAxisRaw("Horizontal"), 1.0f);

  SDL_JoystickDetachVirtual(device);
  world.Tick();
  EXPECT_EQ(world.input().GetControllerAxis(ControllerAxis::LeftX), 0.0f);
  EXPECT_FALSE(world.input().GetControllerButton(ControllerButton::A));
  EXPECT_EQ(world.input().GetAxisRaw("Horizontal"), 0.0f);
}

// The events drive the engine's input state as a player would see it.
TEST_F(SdlInputTest, AWorldOnTheBackendSeesTheFirstTouchAsTheMouse) {
  testing::TempDir dir;
  World::Config config;
  config.dataDir = dir.path();
  config.backends.input = std::make_unique<SdlInput>(window);  // a fresh one reports the size again
  World world(std::move(config));
  SDL_Event down = Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f);
  SDL_PushEvent(&down);
  world.Tick();
  EXPECT_EQ(world.input().touchCount(), 1);
  EXPECT_TRUE(world.input().GetMouseButtonDown(0));
  EXPECT_EQ(world.input().mousePosition(), Vector2(200, 100));
  EXPECT_EQ(world.screen().width, 400);
}

}  // namespace
}  // namespace engine
