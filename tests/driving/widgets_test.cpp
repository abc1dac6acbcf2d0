// The on-screen controls dragged and pressed as a thumb would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/engine/ui/UiTesting.h"
#include "platform/vehicle/widgets/VehicleWidgets.h"

namespace {

using engine::Vector2;

// Each test puts raw touches into hw.input(), steps at least one frame so the widgets take them
// in, then reads the widget. googletest builds a new fixture for every test, so nothing carries
// over between tests. The cases of a loop do share one world, so each must leave its widget
// released for the next.
class WidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::World& w = hw.world();
    auto* canvas = w.CreateGameObject("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* wheelObject = w.CreateGameObject("Wheel", &canvas->transform());
    wheelObject->AddComponent<engine::RectTransform>()->Place({0.25f, 0.5f}, {0, 0}, {400, 400});
    wheelObject->AddComponent<engine::Image>();
    auto* picture = w.CreateGameObject("WheelPicture", &wheelObject->transform())->AddComponent<engine::RectTransform>();
    picture->Stretch();
    wheel = wheelObject->AddComponent<vehicle::SteeringWheel>();
    // The picture that turns is a child of the wheel, so the object that takes the touches keeps
    // its own rect while the picture rotates.
    wheel->visual = picture;
    auto* pedalObject = w.CreateGameObject("Pedal", &canvas->transform());
    pedalObject->AddComponent<engine::RectTransform>()->Place({0.75f, 0.5f}, {0, 0}, {200, 300});
    pedalObject->AddComponent<engine::Image>();
    pedal = pedalObject->AddComponent<vehicle::Pedal>();
    auto* gearObject = w.CreateGameObject("Gear", &canvas->transform());
    gearObject->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {0, 0}, {150, 450});
    gearObject->AddComponent<engine::Image>();
    gear = gearObject->AddComponent<vehicle::GearSelector>();
    // A frame has to run before the wheel is measured, because centre and radius come from its
    // rectangle on screen.
    hw.Step();
    auto e = engine::testing::FindWidget(hw, "Wheel");
    centre = e->centre();
    // 0.4 of the height stays inside the half height of 0.5, so a touch anywhere on this circle
    // lands within the wheel's rect.
    radius = e->screenRect.height * 0.4f;
  }
  // Angles run counter-clockwise from the right with y upwards: 0 is the right of the rim, 90 the
  // top, 180 the left. Full turns are kept by the caller only, as 90 and -270 give the same point.
  Vector2 OnRim(float degrees) const {
    float r = degrees * engine::Mathf::Deg2Rad;
    return centre + Vector2(std::cos(r), std::sin(r)) * radius;
  }
  /// Drags finger 0 around the rim from `from` to `to` (degrees counter-clockwise) and holds.
  void DragAround(float from, float to) {
    hw.input().TouchDown(0, OnRim(from));
    hw.Step();
    // No step exceeds 10 degrees: 90 to 0 takes 9 steps, 90 to -270 takes 36. The small steps give
    // the drag its direction and its turns; a single jump from 90 to -270 would end where it
    // began. Equal angles give no steps, so the division below is not reached.
    int steps = static_cast<int>(std::ceil(std::fabs(to - from) / 10.0f));
    for (int i = 1; i <= steps; ++i) {
      hw.input().TouchMove(0, OnRim(from + (to - from) * static_cast<float>(i) / static_cast<float>(steps)));
      hw.Step();
    }
  }
  engine::testing::HeadlessWorld hw;
  vehicle::SteeringWheel* wheel = nullptr;
  vehicle::Pedal* pedal = nullptr;
  vehicle::GearSelector* gear = nullptr;
  // Screen position and size of the wheel's rim, measured once in SetUp; a test that moves or
  // resizes the wheel has to measure them again.
  Vector2 centre{0, 0};
  float radius = 0;
};

TEST_F(WidgetsTest, WheelTurnsWithTheDragClampedAndReturnsWhenReleased) {
  struct Case {
    float from, to;  // pointer angles, counter-clockwise degrees
    float value;     // clamped value while held
  };
  // The wheel counts clockwise as positive and reaches full lock at 200 degrees, so a quarter turn
  // gives 90 / 200 = 0.45. The 360 degree drags go well past the lock on either side and must read
  // exactly 1 or -1.
  const Case cases[] = {
      {90, 0, 90.0f / 200.0f},     // a quarter turn clockwise: right
      {90, 180, -90.0f / 200.0f},  // counter-clockwise: left
      {90, -270, 1.0f},            // a full turn and more: full lock, no further
      {90, 450, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    DragAround(c.from, c.to);
    EXPECT_NEAR(wheel->GetClampedValue(), c.value, 1e-3f);
    // The picture's z angle runs counter-clockwise, opposite to the wheel's, and is read as 0 to
    // 360. A wheel at 90 expects 630 mod 360 = 270, one at -90 expects 810 mod 360 = 90.
    EXPECT_NEAR(wheel->visual->transform().localEulerAngles().z, std::fmod(360.0f - wheel->angle() + 360.0f, 360.0f),
                1e-2f)
        << "the picture turns with the wheel";
    hw.input().TouchUp(0, OnRim(c.to));
    hw.Step();
    // Half a second is enough for the wheel to run back. The exact zero matters to the next case
    // too, which starts its drag from this wheel.
    hw.StepSeconds(0.5);
    EXPECT_EQ(wheel->GetClampedValue(), 0.0f) << "back in the centre after release";
  }
}

TEST_F(WidgetsTest, WheelKeepsItsFingerAndIgnoresASecond) {
  DragAround(90, 45);
  float held = wheel->angle();
  EXPECT_NEAR(held, 45.0f, 1e-3f);
  // A second finger touching and dragging on the wheel does not turn it.
  hw.input().TouchDown(1, OnRim(270));
  hw.Step();
  // Followed by the wheel, this quarter turn would shift the angle by 90 degrees, far outside the
  // tolerance.
  hw.input().TouchMove(1, OnRim(180));
  hw.Step();
  EXPECT_NEAR(wheel->angle(), held, 1e-3f);
  // The first finger may leave the wheel's rect and still steer.
  hw.input().TouchMove(0, centre + Vector2(radius * 3.0f, 0));
  hw.Step();
  // The finger now points straight right, 90 degrees clockwise from where it began at the top.
  // Only its direction counts, not its distance of three radii.
  EXPECT_NEAR(wheel->angle(), 90.0f, 1e-3f);
}

TEST_F(WidgetsTest, PedalIsHeldWhileTouchedAndLetsGoWhenTheFingerSlidesOff) {
  auto e = engine::testing::FindWidget(hw, "Pedal");
  EXPECT_FALSE(pedal->pressing());
  hw.input().TouchDown(3, e->centre());
  hw.Step();
  EXPECT_TRUE(pedal->pressing());
  hw.Step(10);
  EXPECT_TRUE(pedal->pressing()) << "held, not tapped";
  // A full height above the centre is half a height beyond the top edge, so the finger is still
  // down but off the pedal.
  hw.input().TouchMove(3, e->centre() + Vector2(0, e->screenRect.height));
  hw.Step();
  EXPECT_FALSE(pedal->pressing());
  // The finger lifts over the pedal again, which must not bring the press back.
  hw.input().TouchUp(3, e->centre());
  hw.Step();
  EXPECT_FALSE(pedal->pressing());
}

TEST_F(WidgetsTest, GearByWhereTheLeverIsTouched) {
  auto e = engine::testing::FindWidget(hw, "Gear");
  const engine::Rect r = e->screenRect;
  struct Case {
    float up;  // fraction of the height from the bottom
    int gear;
  };
  // The lever reads from the top down: 0 in the upper part, 1 in the middle, 2 at the bottom. The
  // last case returns from 0 to 2, the gear that the refused calls below must leave in place.
  for (Case c : {Case{0.1f, 2}, Case{0.5f, 1}, Case{0.9f, 0}, Case{0.2f, 2}}) {
    engine::testing::TapAt(hw, {r.x + r.width / 2, r.y + r.height * c.up});
    EXPECT_EQ(gear->gearDirection(), c.gear) << c.up;
  }
  EXPECT_FALSE(gear->SetGear(3));
  EXPECT_FALSE(gear->SetGear(-1));
  EXPECT_EQ(gear->gearDirection(), 2);
}

// ---------------------------------------------------------------------------------------------
// Keys on a pedal, as a thumb would press it.

class PedalKeysTest : public WidgetsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it creates the pedal that the keys and listeners are
    // attached to.
    WidgetsTest::SetUp();
    keys = pedal->gameObject()->AddComponent<vehicle::ControlKeys>();
    keys->keys = {engine::KeyCode::W, engine::KeyCode::UpArrow};
    keys->buttons = {engine::ControllerButton::A};
    keys->triggers = {engine::ControllerAxis::RightTrigger};
    pedal->onPointerDown.AddListener([this] { ++downs; });
    pedal->onPointerUp.AddListener([this] { ++ups; });
    hw.Step();
    // Taken while nothing holds the pedal, as the full size that LooksPressed compares with.
    normal = engine::testing::FindWidget(hw, "Pedal")->screenRect;
  }
  // Steps a frame after each change, so a release followed by a press is seen as two separate
  // events.
  void Key(engine::KeyCode k, bool down) {
    if (down) hw.input().KeyDown(k);
    else hw.input().KeyUp(k);
    hw.Step();
  }
  /// Whether the player sees the pedal pushed in (it shrinks while held).
  bool LooksPressed() {
    auto e = engine::testing::FindWidget(hw, "Pedal");
    // The margin of one pixel keeps rounding from passing as a press. A pedal that cannot be found
    // also counts as not pressed.
    return e && e->screenRect.width < normal.width - 1.0f;
  }
  vehicle::ControlKeys* keys = nullptr;
  int downs = 0, ups = 0;
  engine::Rect normal;
};

TEST_F(PedalKeysTest, AHeldKeyTriggerOrButtonHoldsThePedalLikeAFinger) {
  using engine::InputEvent;
  struct Case {
    const char* what;
    InputEvent press, release;
  };
  // Whole events let one loop cover keys, button and trigger. The trigger's release is 0.1 rather
  // than 0, since a trigger need not come back fully to let go.
  const Case cases[] = {
      {"W", {InputEvent::Type::KeyDown, static_cast<int>(engine::KeyCode::W)},
       {InputEvent::Type::KeyUp, static_cast<int>(engine::KeyCode::W)}},
      {"Up", {InputEvent::Type::KeyDown, static_cast<int>(engine::KeyCode::UpArrow)},
       {InputEvent::Type::KeyUp, static_cast<int>(engine::KeyCode::UpArrow)}},
      {"A button", {InputEvent::Type::ControllerButtonDown, static_cast<int>(engine::ControllerButton::A)},
       {InputEvent::Type::ControllerButtonUp, static_cast<int>(engine::ControllerButton::A)}},
      {"trigger", {InputEvent::Type::ControllerAxisMotion, static_cast<int>(engine::ControllerAxis::RightTrigger), 0.9f},
       {InputEvent::Type::ControllerAxisMotion, static_cast<int>(engine::ControllerAxis::RightTrigger), 0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    downs = ups = 0;
    hw.input().Push(c.press);
    hw.Step(2);
    EXPECT_TRUE(pedal->pressing());
    EXPECT_TRUE(LooksPressed());
    hw.Step(10);
    EXPECT_EQ(downs, 1) << "one press for the whole hold";
    EXPECT_EQ(ups, 0);
    hw.input().Push(c.release);
    hw.Step(2);
    EXPECT_FALSE(pedal->pressing());
    EXPECT_FALSE(LooksPressed());
    EXPECT_EQ(ups, 1);
  }
  // A light touch on the trigger is no press.
  hw.input().Axis(engine::ControllerAxis::RightTrigger, 0.3f);
  // 0.3 must not press while 0.9 does, so the press point lies between them.
  hw.Step(2);
  EXPECT_FALSE(pedal->pressing());
}

TEST_F(PedalKeysTest, AFingerAndAKeyTogetherLetGoOnlyWhenBothHave) {
  const engine::Vector2 at = engine::testing::FindWidget(hw, "Pedal")->centre();
  // Finger first, key lifted first; then key first, finger lifted first.
  for (bool fingerFirst : {true, false}) {
    SCOPED_TRACE(fingerFirst ? "finger first" : "key first");
    downs = ups = 0;
    if (fingerFirst) hw.input().TouchDown(3, at);
    else hw.input().KeyDown(engine::KeyCode::W);
    hw.Step();
    if (fingerFirst) hw.input().KeyDown(engine::KeyCode::W);
    else hw.input().TouchDown(3, at);
    hw.Step(2);
    EXPECT_EQ(downs, 1) << "the second holder does not press again";
    // In both orders the holder that came last leaves first, and the pedal must stay down for the
    // one that came first.
    if (fingerFirst) hw.input().KeyUp(engine::KeyCode::W);
    else hw.input().TouchUp(3, at);
    hw.Step(2);
    EXPECT_TRUE(pedal->pressing()) << "the other still holds it";
    EXPECT_TRUE(LooksPressed());
    EXPECT_EQ(ups, 0);
    if (fingerFirst) hw.input().TouchUp(3, at);
    else hw.input().KeyUp(engine::KeyCode::W);
    hw.Step(2);
    EXPECT_FALSE(pedal->pressing());
    EXPECT_EQ(ups, 1);
  }
  // Two fingers share it the same way.
  downs = ups = 0;
  hw.input().TouchDown(3, at);
  hw.input().TouchDown(4, at + engine::Vector2(10, 10));
  hw.Step();
  // Here the finger that came first leaves first, the order the loop above does not cover.
  hw.input().TouchUp(3, at);
  hw.Step();
  EXPECT_TRUE(pedal->pressing());
  EXPECT_EQ(ups, 0);
  hw.input().TouchUp(4, at + engine::Vector2(10, 10));
  hw.Step();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
}

TEST_F(PedalKeysTest, AKeyPressesNothingAFingerCouldNot) {
  engine::World& w = hw.world();
  // Only the address is used, to name the same blocker when it is set and when it is cleared.
  int blocker = 0;
  // Each way the pedal is out of reach, and how it comes back.
  struct Case {
    const char* what;
    std::function<void(bool)> hide;  // true: out of reach
  };
  // Kept outside the lambda because one call creates the panel and the next destroys it. Calls
  // alternate between true and false, so each panel is destroyed once.
  engine::GameObject* cover = nullptr;
  const Case cases[] = {
      {"hidden", [&](bool h) { pedal->gameObject()->SetActive(!h); }},
      {"greyed out", [&](bool h) { pedal->interactable = !h; }},
      {"under a full-screen overlay", [&](bool h) { w.SetInputBlocker(&blocker, h); }},
      {"not listening", [&](bool h) { keys->listening = [h] { return !h; }; }},
      {"covered by a panel",
       [&](bool h) {
         if (h) {
           engine::Transform* canvas = &pedal->transform().parent()->gameObject()->transform();
           cover = engine::ui::CreatePanel(*canvas, {.name = "Cover", .stretch = 0.0f})->gameObject();
         } else {
           w.Destroy(cover);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    downs = ups = 0;
    c.hide(true);
    // The pedal is out of reach for a whole frame before the key goes down, so the press itself
    // meets the obstacle.
    hw.Step();
    Key(engine::KeyCode::W, true);
    hw.Step();
    EXPECT_FALSE(pedal->pressing());
    EXPECT_EQ(downs, 0);
    // Back within reach, the key already down still presses nothing, as a resting finger would.
    c.hide(false);
    hw.Step(2);
    EXPECT_FALSE(pedal->pressing());
    // Only a fresh press counts, so the key has to go up before it can take the pedal again.
    Key(engine::KeyCode::W, false);
    Key(engine::KeyCode::W, true);
    EXPECT_TRUE(pedal->pressing()) << "pressed again";
    // Out of reach mid-hold: it lets go, without a click, and stays let go.
    c.hide(true);
    hw.Step(2);
    EXPECT_FALSE(pedal->pressing());
    // Losing the pedal raises onPointerUp once, though the key is still physically down.
    EXPECT_EQ(ups, 1);
    c.hide(false);
    hw.Step(2);
    EXPECT_FALSE(pedal->pressing());
    // The real release must not raise a second onPointerUp, so ups stays at 1. It also leaves the
    // key up for the next case, which needs a new press.
    Key(engine::KeyCode::W, false);
    EXPECT_EQ(ups, 1);
  }
}

}  // namespace
