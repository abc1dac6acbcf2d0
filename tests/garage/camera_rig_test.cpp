// The camera rigs by what they do to a camera over frames: the orbit's auto-turn, pitch limits,
// wheel and pinch zoom; the drag rig's direction and spin switching; pointers that begin on the
// interface; frames of no time and screens of no width; MenuCamera.
#include <gtest/gtest.h>

#include <cmath>

#include "garage/Garage.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"

namespace {

using engine::Vector2;
using garage::CameraMove;
using garage::InputController;
using garage::ZoomMode;

// Each test gets its own world. The counts below rest on frames of a sixtieth of a second, so
// Step(120) is two seconds.
class Rig : public ::testing::Test {
 protected:
  /// A camera with an orbit rig around a pivot at the origin.
  CameraMove& Orbit(bool withTarget = true) {
    // The pivot is created and kept even when it is not given to the rig, so a test can attach it
    // later. The field of view is set to 50 before the rig is added, and the zoom tests count from
    // that value.
    engine::World& w = hw.world();
    pivot = w.CreateGameObject("Pivot");
    engine::GameObject* cam = w.CreateGameObject("Cam");
    cam->AddComponent<engine::Camera>()->fieldOfView = 50.0f;
    auto* orbit = cam->AddComponent<CameraMove>();
    if (withTarget) orbit->target = pivot;
    return *orbit;
  }
  // Only queues the event; it takes effect in the next Step(), so one call followed by one step is
  // one notch in one frame.
  void Wheel(float y) { hw.input().Push({engine::InputEvent::Type::MouseWheel, 0, 0, y}); }
  engine::testing::HeadlessWorld hw;
  engine::GameObject* pivot = nullptr;
};

// The orbit ---------------------------------------------------------------------------------------

TEST_F(Rig, TheOrbitStartsAtYaw180AndTheLowestPitchAndSettlesAtAFiftiethOfADegreeAFrame) {
  CameraMove& orbit = Orbit();
  hw.Step();
  EXPECT_NEAR(orbit.pitch(), 5.0f, 1e-5f) << "the first step clamps the pitch up to the limit";
  EXPECT_NEAR(orbit.yaw(), 180.0f, 0.01f);
  // Ten seconds of frames bring the auto-turn and its decay into balance. From then on the yaw
  // gains 0.05 degrees a frame, which is 3 degrees a second.
  hw.Step(600);
  const float before = orbit.yaw();
  hw.Step();
  EXPECT_NEAR(orbit.yaw() - before, 0.05f, 1e-4f);
  // Behind the pivot at the orbit distance, looking at it.
  const engine::Transform& t = orbit.transform();
  EXPECT_NEAR(glm::length(t.position() - pivot->transform().position()), orbit.zAxisDistance, 1e-4f);
  // A dot product above 0.9999 allows less than one degree between the view direction and the line
  // to the pivot.
  EXPECT_GT(glm::dot(t.forward(), glm::normalize(pivot->transform().position() - t.position())), 0.9999f);
}

TEST_F(Rig, WithoutATargetTheAutoTurnGathersAndTurnsAtOnceWhenOneIsSet) {
  CameraMove& orbit = Orbit(false);
  // Without a target the auto-turn adds one unit of velocity a second and nothing takes it away,
  // so 120 frames give 2. The yaw does not move until a target exists.
  hw.Step(120);
  EXPECT_NEAR(orbit.velocityX(), 2.0f, 1e-3f) << "two seconds of auto-turn, no decay";
  orbit.target = pivot;
  const float before = orbit.yaw();
  hw.Step();
  // Far more than the 0.05 degrees a frame of a settled orbit, so the turn can only come from the
  // stored velocity.
  EXPECT_GT(orbit.yaw() - before, 0.19f) << "the gathered velocity at once";
  hw.Step(300);
  EXPECT_LT(orbit.velocityX(), 0.6f) << "then it decays";
}

TEST_F(Rig, ADragPitchesOnlyBetweenTheLimitsAndTheYawIsUnbounded) {
  CameraMove& orbit = Orbit();
  hw.Step();
  struct Case {
    // A falling y raises the pitch to 80 and a rising y lowers it to 5. Forty moves of 80 pixels
    // are 3200 pixels, more than enough to run into either limit.
    float dy;
    float expected;
  } cases[] = {{-80, 80.0f}, {80, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    Vector2 p{400, 300};
    hw.input().MouseDown(0, p);
    for (int i = 0; i < 40; ++i) {
      p.y += c.dy;
      // The sideways movement goes the same way in both cases, so the yaw keeps growing and can
      // pass 360.
      p.x += 60;
      hw.input().MouseMove(p);
      hw.Step();
      // Checked in every frame of the drag, so a pitch that overshoots and is pulled back a frame
      // later also fails.
      EXPECT_GE(orbit.pitch(), 5.0f);
      EXPECT_LE(orbit.pitch(), 80.0f);
    }
    hw.input().MouseUp(0, p);
    hw.Step(120);
    EXPECT_NEAR(orbit.pitch(), c.expected, 1e-4f);
  }
  EXPECT_GT(orbit.yaw(), 360.0f) << "the yaw is not wrapped";
}

TEST_F(Rig, TheWheelStopsAtTheEndsOfEachRange) {
  struct Case {
    ZoomMode mode;
    float wheel;
    float expected;
  } cases[] = {{ZoomMode::ZAxisDistance, 1, 4}, {ZoomMode::ZAxisDistance, -1, 12},
               {ZoomMode::CameraFieldOfView, 1, 20}, {ZoomMode::CameraFieldOfView, -1, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.mode) << " wheel " << c.wheel);
    hw.Restart();
    CameraMove& orbit = Orbit();
    // Mode, distance and both ranges are set before the first step, so the rig never runs a frame
    // with its defaults.
    orbit.zoomMode = c.mode;
    orbit.zAxisDistance = 8;
    orbit.cameraZoomRangeZAxis = {4, 12};
    orbit.cameraZoomRangeFOV = {20, 55};
    hw.Step();
    auto* cam = orbit.gameObject()->GetComponent<engine::Camera>();
    // Two hundred notches are more than either range needs, so the value has to rest at the end. A
    // positive wheel zooms in, to the small end, and a negative one zooms out.
    for (int i = 0; i < 200; ++i) {
      Wheel(c.wheel);
      hw.Step();
      if (c.mode == ZoomMode::ZAxisDistance) {
        EXPECT_GE(orbit.zAxisDistance, 4.0f);
        EXPECT_LE(orbit.zAxisDistance, 12.0f);
      } else {
        EXPECT_GE(cam->fieldOfView, 20.0f);
        EXPECT_LE(cam->fieldOfView, 55.0f);
      }
    }
    if (c.mode == ZoomMode::ZAxisDistance) {
      EXPECT_NEAR(orbit.zAxisDistance, c.expected, 1e-3f);
      EXPECT_EQ(cam->fieldOfView, 50.0f) << "the field of view stays";
    } else {
      EXPECT_NEAR(cam->fieldOfView, c.expected, 1e-3f);
      EXPECT_EQ(orbit.zAxisDistance, 8.0f);
    }
  }
}

TEST_F(Rig, APinchZoomsTheFieldOfViewAFrameLateEvenInDistanceMode) {
  CameraMove& orbit = Orbit();
  orbit.zoomMode = ZoomMode::ZAxisDistance;
  orbit.zAxisDistance = 8;
  hw.Step();
  auto* cam = orbit.gameObject()->GetComponent<engine::Camera>();
  hw.input().TouchDown(0, {500, 400});
  hw.input().TouchDown(1, {700, 400});
  // This frame records the starting gap of 200 pixels between the fingers. Without it the spread
  // below would have nothing to be measured against.
  hw.Step();
  // Spread by 10 px: 20 degrees narrower at the default sensitivity.
  hw.input().TouchMove(0, {495, 400});
  hw.input().TouchMove(1, {705, 400});
  hw.Step();
  // The gap grows from 200 to 210 pixels, and at two degrees a pixel the rig's value falls from 50
  // to 30.
  EXPECT_FLOAT_EQ(orbit.fieldOfView(), 30.0f);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 50.0f) << "the camera takes it a frame later";
  // One pixel sideways keeps the pinch going while the gap stays practically at 210, so the camera
  // can take the 30 from the frame before.
  hw.input().TouchMove(0, {495, 401});
  hw.Step();
  EXPECT_FLOAT_EQ(cam->fieldOfView, 30.0f);
  EXPECT_EQ(orbit.zAxisDistance, 8.0f) << "a pinch never changes the distance";
  // The gap jumps to about 800 pixels, which would take off more than a thousand degrees; the
  // value must stop at 10.
  hw.input().TouchMove(0, {200, 401});
  hw.input().TouchMove(1, {1000, 400});
  hw.Step(2);
  EXPECT_FLOAT_EQ(orbit.fieldOfView(), 10.0f) << "clamped to the range";
}

TEST_F(Rig, APointerThatBeginsOnAWidgetNeitherTurnsNorZooms) {
  CameraMove& orbit = Orbit();
  engine::ui::Root root = engine::ui::CreateCanvas(hw.world(), {.name = "Canvas"});
  engine::ui::CreateButton(*root.safeArea, {.name = "Play", .position = {0, 0}, .size = {600, 400}});
  // The frames lay out the canvas, so that the button is in place when the first finger comes
  // down.
  hw.Step(3);
  // The auto-turn alone never carries the velocity past half a unit a frame.
  const float still = 0.5f;
  const Vector2 centre{640, 360};  // the button, in the middle of the 1280 x 720 window
  hw.input().TouchDown(0, centre);
  hw.Step();
  for (int i = 1; i <= 10; ++i) {
    hw.input().TouchMove(0, centre + Vector2{i * 40.0f, 0});
    hw.Step();
  }
  hw.input().TouchUp(0, centre);
  hw.Step();
  EXPECT_LT(orbit.velocityX(), still) << "the drag began on the button";

  // The same ten moves as before, from a point off the button. Only the starting point differs, so
  // it alone explains the different result.
  const Vector2 corner{40, 40};
  hw.input().TouchDown(0, corner);
  hw.Step();
  for (int i = 1; i <= 10; ++i) {
    hw.input().TouchMove(0, corner + Vector2{i * 40.0f, 0});
    hw.Step();
  }
  EXPECT_GT(orbit.velocityX(), still + 1.0f) << "off the interface a drag turns it";
  EXPECT_GT(orbit.yaw(), 190.0f) << "the way the finger went";
}

TEST_F(Rig, AStoppedClockAndAScreenOfNoWidthGiveNoNaN) {
  CameraMove& orbit = Orbit();
  engine::GameObject* rig = hw.world().CreateGameObject("Rig");
  // Set before the input rig is added, so the rig has no frame with a usable width. Drags are
  // measured as a share of the width, which here would mean dividing by zero.
  hw.world().screen().width = 0;
  auto* input = rig->AddComponent<InputController>();
  hw.Step();
  // With the clock stopped a frame lasts no time. The moves and wheel notches below fall into such
  // frames, where a division by the frame time would give infinity or NaN.
  engine::Time::SetTimeScale(0.0f);
  hw.input().MouseDown(0, {10, 10});
  hw.Step();
  hw.input().MouseMove({50, 80});
  Wheel(1);
  hw.Step();
  hw.input().MouseMove({90, 20});
  Wheel(-1);
  hw.Step();
  const engine::Vector3 p = orbit.transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_TRUE(std::isfinite(orbit.zAxisDistance));
  EXPECT_TRUE(std::isfinite(InputController::Dir.x) && std::isfinite(InputController::Dir.y));
  EXPECT_EQ(input->Delta_X, 0.0f);
  // The time scale is set through a static call and not on this fixture's world, so it is put back
  // before the test ends.
  engine::Time::SetTimeScale(1.0f);
}

// The drag rig ------------------------------------------------------------------------------------

class DragRig : public Rig {
 protected:
  // Both spins sit on one camera and share one target; the input rig decides which of them is
  // enabled. During a drag it is spin, and otherwise wheel.
  void SetUp() override {
    engine::World& w = hw.world();
    engine::GameObject* target = w.CreateGameObject("Target");
    engine::GameObject* cam = w.CreateGameObject("SpinCam");
    cam->transform().SetPosition({0, 2, -6});
    spin = cam->AddComponent<garage::AnimalCameraController>();
    spin->target = target;
    wheel = cam->AddComponent<garage::WheelRotator>();
    wheel->Target = target;
    input = w.CreateGameObject("Input")->AddComponent<InputController>();
    input->cam = spin;
    input->wheelRotator = wheel;
    input->Scenctivity = 2.0f;
    input->DeScenctivity = 3.0f;
  }
  garage::AnimalCameraController* spin = nullptr;
  garage::WheelRotator* wheel = nullptr;
  InputController* input = nullptr;
};

TEST_F(DragRig, ADragSetsTheDirectionAndTheDragSpinAndLettingGoDecaysIt) {
  // Dir is static and so shared by all rigs and tests; setting it gives a known start. The bound
  // is 0.672, and one frame of decay at 3 a second would already bring 0.7 down to 0.665.
  InputController::Dir = {0.7f, 0.7f};
  hw.Step();
  EXPECT_LT(InputController::Dir.x, 0.7f * 0.96f) << "enabling reset it, and pointer up decays";
  hw.input().MouseDown(0, {640, 360});
  hw.Step();
  hw.input().MouseMove({704, 360});
  hw.Step();
  // 64 of 1280 pixels is 0.05. The Scenctivity of 2 from the setup does not enter into this value.
  EXPECT_NEAR(InputController::Dir.x, 64.0f / 1280.0f, 1e-4f) << "a twentieth of the width";
  EXPECT_EQ(InputController::Dir.y, 0.0f);
  EXPECT_FALSE(std::signbit(InputController::Dir.y)) << "sign(0) is +1";
  EXPECT_TRUE(spin->enabled());
  EXPECT_FALSE(wheel->enabled());
  hw.input().MouseUp(0, {704, 360});
  // Copied before the step because Dir changes in place. With DeScenctivity at 3, one frame takes
  // off a twentieth, so 0.05 becomes 0.0475.
  const float held = InputController::Dir.x;
  hw.Step();
  EXPECT_NEAR(InputController::Dir.x, held * (1.0f - 3.0f / 60.0f), 1e-5f);
  EXPECT_FALSE(spin->enabled());
  EXPECT_TRUE(wheel->enabled());
}

TEST_F(DragRig, ARestingFingerCountsAsUpAndEnableInputOffFreezesTheRig) {
  input->E_inputType = garage::InputTypes::Touch;
  hw.input().TouchDown(0, {600, 300});
  hw.Step();
  hw.input().TouchMove(0, {700, 300});
  hw.Step();
  EXPECT_TRUE(spin->enabled());
  // No move is queued for this frame, so the finger is down but still. In touch mode that hands
  // over to the wheel spin just as lifting it would.
  hw.Step();  // the finger rests
  EXPECT_FALSE(spin->enabled());
  EXPECT_TRUE(wheel->enabled());
  hw.input().TouchMove(0, {800, 300});
  hw.Step();
  EXPECT_TRUE(spin->enabled());
  const Vector2 dir = InputController::Dir;
  // The finger is lifted while input is off, so the rig must not react to it: ten frames of decay
  // would otherwise be plain to see in Dir.
  input->Enable_Input = false;
  hw.input().TouchUp(0, {800, 300});
  hw.Step(10);
  EXPECT_EQ(InputController::Dir, dir) << "the last value stays";
  EXPECT_TRUE(spin->enabled()) << "and so do the spins";
  EXPECT_FALSE(wheel->enabled());
}

TEST_F(DragRig, APointerThatBeginsOnAWidgetDoesNotDrag) {
  engine::ui::Root root = engine::ui::CreateCanvas(hw.world(), {.name = "Canvas"});
  engine::ui::CreateButton(*root.safeArea, {.name = "Play", .size = {600, 400}});
  hw.Step(2);
  // Pressed in the middle of the window, where the button lies. The drag that follows covers 260
  // pixels and would set Dir.x if it counted.
  hw.input().MouseDown(0, {640, 360});
  hw.Step();
  hw.input().MouseMove({900, 360});
  hw.Step();
  EXPECT_EQ(InputController::Dir.x, 0.0f);
  EXPECT_FALSE(spin->enabled());
  EXPECT_TRUE(wheel->enabled());
}

// MenuCamera --------------------------------------------------------------------------------------

TEST(MenuCamera, GoesInAnySceneWhoseNameHoldsGarage) {
  // The match is on part of the name and respects case: "ShowGarage2" contains the word, while
  // "garage" in small letters does not.
  struct Case {
    const char* scene;
    bool stays;
  } cases[] = {{"MainMenu", true}, {"Garage", false}, {"ShowGarage2", false}, {"garage", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    engine::testing::HeadlessWorld hw;
    // Filled by the scene's build function, which runs inside LoadSceneNow(). It is declared after
    // the world, so it is destroyed before it.
    engine::Ref<engine::GameObject> cam;
    hw.world().RegisterScene({c.scene, -1, [&cam](engine::World& w) {
                                cam = w.CreateGameObject("MenuCam");
                                cam->AddComponent<garage::MenuCamera>();
                              }, {}});
    hw.world().LoadSceneNow(c.scene);
    hw.Step();
    ASSERT_TRUE(cam);
    // The camera is switched off, not destroyed, which is why the reference must still be valid in
    // the cases where it goes.
    EXPECT_EQ(cam->activeSelf(), c.stays);
  }
}

}  // namespace
