// The car driven headless on flat ground and slopes, as a player's inputs would drive it, plus
// the horn, the camera switcher, the player-vehicle registry and the follow camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/render/Render.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/vehicle/Vehicle.h"

namespace {

// A flat 400 m ground slab, its top at y = 0.
void FlatGround(engine::World& w) {
  engine::GameObject* g = w.CreateGameObject("Ground");
  // The box is 1 m thick and centred on its object, so lowering the object by half a metre brings
  // the top face to y = 0.
  g->transform().SetPosition({0, -0.5f, 0});
  g->AddComponent<engine::BoxCollider>()->size = {400, 1, 400};
}

// The default car dropped onto a fresh flat ground in `w`.
vehicle::CarController* CarOnFlatGround(engine::World& w) {
  FlatGround(w);
  vehicle::CarLayout layout;
  // The car starts a little above the road and falls onto its wheels, so callers that need it at
  // rest step the world for a while first.
  layout.position = {0, 0.3f, 0};
  return vehicle::CreateCar(w, layout)->GetComponent<vehicle::CarController>();
}

using namespace engine;
using vehicle::CarController;

// Keeps trigger and collision callbacks in the order they arrive, each with the other object's
// tag. A test can then compare the whole list, which shows a repeated or missing event as well as
// a wrong one.
class EventLog final : public Component {
 public:
  std::vector<std::string> events;
  void OnTriggerEnter(Collider& other) override { events.push_back("enter " + other.gameObject()->tag()); }
  void OnTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject()->tag()); }
  void OnCollisionEnter(const Collision& c) override { events.push_back("hit " + c.gameObject->tag()); }
};

// Googletest builds a new fixture for each test, so each starts with an empty world. Tests that
// compare several runs or cases make a local HeadlessWorld for each instead, because a car or a
// clock left over from one run would affect the next.
class CarTest : public ::testing::Test {
 protected:
  engine::testing::HeadlessWorld hw;
  // Bound to `hw`, so it has to stay declared after it: members are initialised in declaration
  // order.
  World& world = hw.world();

  /// A large slab whose top face passes through the origin, tilted by `slope` degrees so that
  /// the road climbs towards +Z.
  void Ground(float slope = 0.0f) {
    GameObject* g = world.CreateGameObject("Ground");
    Quaternion tilt = Euler(-slope, 0, 0);
    // The half-metre offset is rotated together with the slab. Left upright, it would shift the
    // top face off the origin as soon as the slope is not zero.
    g->transform().SetPositionAndRotation(tilt * Vector3(0, -0.5f, 0), tilt);
    g->AddComponent<BoxCollider>()->size = {400, 1, 400};
  }
  CarController* Car(Vector3 at = {0, 0.3f, 0}, float yaw = 0.0f, float pitch = 0.0f) {
    vehicle::CarLayout layout;
    layout.position = at;
    GameObject* car = vehicle::CreateCar(world, layout);
    // The rotation is applied after the car is built, about the point where it was placed. A
    // pitched car is therefore not lifted to clear the road.
    car->transform().SetRotation(Euler(pitch, yaw, 0));
    return car->GetComponent<CarController>();
  }
  /// Feeds the same inputs every frame for `seconds`, as the game's input component does.
  void Drive(CarController* car, float motor, float steer, bool handBrake, double seconds) {
    // Rounds up, so a part frame still counts as a whole one. At 60 frames a second, 0.6 s comes
    // to about 36 frames.
    const int frames = static_cast<int>(std::ceil(seconds / hw.clock().step()));
    for (int i = 0; i < frames; ++i) {
      // Inputs go in before the step, so the frame about to run already uses them. The last ones
      // stay in force after Drive returns, until the next Move.
      car->Move(motor, steer, handBrake);
      hw.Step();
    }
  }
  static float Yaw(const CarController* car) {
    Vector3 f = car->forward();
    // Heading in degrees from -180 to 180: 0 faces +Z and 90 faces +X, because x is passed as the
    // first argument. Differences between two headings need DeltaAngle where they may cross 180.
    return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
  }
};

TEST_F(CarTest, ParkedCarWithTheBrakeOnStaysStill) {
  for (float slope : {0.0f, 5.0f}) {
    SCOPED_TRACE(slope);
    engine::testing::HeadlessWorld local;
    World& w = local.world();
    GameObject* g = w.CreateGameObject("Ground");
    Quaternion tilt = Euler(-slope, 0, 0);
    g->transform().SetPositionAndRotation(tilt * Vector3(0, -0.5f, 0), tilt);
    g->AddComponent<BoxCollider>()->size = {400, 1, 400};
    vehicle::CarLayout layout;
    // The 0.3 m drop is measured along the slab's normal, and the car is given the slab's tilt
    // below, so it meets the slope as it would meet flat ground.
    layout.position = tilt * Vector3(0, 0.3f, 0);
    GameObject* carObject = vehicle::CreateCar(w, layout);
    carObject->transform().SetRotation(tilt);
    auto* car = carObject->GetComponent<CarController>();

    for (int i = 0; i < 150; ++i) {  // drop onto the road and settle
      car->Move(0, 0, true);
      local.Step();
    }
    // Stops here if the car has not landed properly, since the drift measured below would then say
    // nothing about the hold.
    ASSERT_EQ(car->wheelsOnGround(), 4);
    EXPECT_TRUE(car->isHeld());
    const Vector3 start = carObject->transform().position();
    for (int i = 0; i < 600; ++i) {  // ten seconds parked
      car->Move(0, 0, true);
      local.Step();
    }
    // One millimetre over ten seconds: even a very slow creep down the 5 degree slope would add up
    // to more than this.
    EXPECT_LT(glm::length(carObject->transform().position() - start), 0.001f);
    // On the 5 degree slope an upright car has up.y = cos 5° = 0.996, so 0.99 leaves room for the
    // slope itself and about three degrees more.
    EXPECT_GT(carObject->transform().up().y, 0.99f);

    // Throttle releases the hold and the car drives up the slope.
    for (int i = 0; i < 60; ++i) {
      car->Move(1, 0, false);
      local.Step();
    }
    EXPECT_FALSE(car->isHeld());
    EXPECT_GT(car->forwardSpeed(), 5.0f);
  }
}

TEST_F(CarTest, FullThrottleReachesAPlausibleSpeedBelowTopSpeed) {
  Ground();
  // The fixture's slab ends 200 m from the origin, and a car at full throttle can cover most of
  // that in 15 s. The wider one reaches 1000 m, so the car stays on the road for the whole run.
  world.Find("Ground")->GetComponent<BoxCollider>()->size = {2000, 1, 2000};
  CarController* car = Car();
  Drive(car, 0, 0, false, 1.0);
  // Taken after the car has settled, so the distance and drift below measure the drive and not the
  // drop.
  const float z0 = car->transform().position().z;
  Drive(car, 1, 0, false, 2.0);
  const float afterTwo = car->speed();
  EXPECT_GT(afterTwo, 12.0f) << "a small car gets going briskly";
  EXPECT_LT(afterTwo, 45.0f);
  float fastest = 0.0f;
  for (int i = 0; i < 900; ++i) {
    car->Move(1, 0, false);
    hw.Step();
    fastest = std::max(fastest, car->speed());
  }
  EXPECT_GT(fastest, 0.9f * car->topSpeed());
  // Checked against the highest speed of any frame, so a brief overshoot fails too, not only a
  // wrong final speed.
  EXPECT_LE(fastest, car->topSpeed());
  EXPECT_GT(car->transform().position().z, z0 + 100.0f) << "it went forwards";
  const float dz = car->transform().position().z - z0;
  // Sideways drift divided by distance is the tangent of the angle off the line. After 100 m the
  // limit of 0.3 degrees allows about 0.52 m.
  EXPECT_LT(std::fabs(car->transform().position().x) / dz, std::tan(0.3f * engine::Mathf::Deg2Rad)) << "and straight";
  EXPECT_LT(std::fabs(Yaw(car)), 0.3f);
}

// A symmetric car on flat ground with no steer keeps its heading, whichever way it faces, wherever
// it starts on a large ground slab and at any frame rate.
TEST_F(CarTest, NoSteerDrivesStraightFromAnyStart) {
  struct Case {
    float yaw;
    Vector3 at;
    double frameStep;
  };
  // The cases vary one or more of heading, starting place and frame length, so an error tied to a
  // world axis, to distance from the origin or to frame timing shows up in at least one of them.
  const Case cases[] = {{0, {0, 0.3f, 0}, 1.0 / 60.0},        {0, {0, 0.3f, 0}, 0.02},
                        {37, {0, 0.3f, 0}, 1.0 / 60.0},       {90, {0, 0.3f, 0}, 1.0 / 30.0},
                        {-123, {120, 0.3f, -80}, 1.0 / 60.0}, {15, {-300, 0.3f, 250}, 1.0 / 120.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "yaw " << c.yaw << " at " << c.at.x << "," << c.at.z);
    engine::testing::HeadlessWorld local({.frameStep = c.frameStep});
    World& w = local.world();
    GameObject* g = w.CreateGameObject("Ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<BoxCollider>()->size = {2000, 1, 2000};
    vehicle::CarLayout layout;
    layout.position = c.at;
    // The heading goes in through the layout here, so the check after the drop also covers how
    // CreateCar applies it.
    layout.yaw = c.yaw;
    auto* car = vehicle::CreateCar(w, layout)->GetComponent<CarController>();
    local.StepSeconds(1.0);  // drop onto the road and settle
    const Vector3 start = car->transform().position();
    const float startYaw = Yaw(car);
    EXPECT_NEAR(Mathf::DeltaAngle(c.yaw, startYaw), 0.0f, 0.01f) << "the drop turns nothing";
    float widest = 0.0f, turned = 0.0f;
    // The loop is bounded by world time and not by a frame count, so each case drives for the same
    // 15 s after its settling second, whatever its frame length.
    while (local.world().time().time < 16.0) {
      car->Move(1, 0, false);
      local.Step();
      const Vector3 d = car->transform().position() - start;
      const Vector3 heading = Euler(0, startYaw, 0) * Vector3(0, 0, 1);
      // Up crossed with the heading gives a level axis at right angles to the line, and the dot
      // product is the distance along it. For yaw 90 the heading is +X and the axis is -Z, so only
      // movement in z counts.
      widest = std::max(widest, std::fabs(glm::dot(d, glm::cross(Vector3(0, 1, 0), heading))));
      // A plain subtraction of two Yaw values would jump by 360 if the heading crossed 180, so the
      // difference goes through DeltaAngle.
      turned = std::max(turned, std::fabs(Mathf::DeltaAngle(startYaw, Yaw(car))));
    }
    EXPECT_GT(glm::length(car->transform().position() - start), 180.0f);
    EXPECT_LT(turned, 0.1f) << "degrees off the start heading";
    EXPECT_LT(widest, 0.05f) << "metres off the line";
  }
}

// Steering left is steering right in a mirror: the two paths are each other's reflection.
TEST_F(CarTest, LeftAndRightSteerDriveMirroredPaths) {
  auto drive = [](float side) {
    engine::testing::HeadlessWorld local;
    CarController* car = CarOnFlatGround(local.world());
    local.Step(60);
    // A gentle bend, full lock, a turn back, then braking backwards.
    for (int i = 0; i < 600; ++i) {
      // Three steering phases over 600 frames: 0.3 up to frame 299, full lock up to 449, then
      // -0.5. The motor reverses at frame 500, so the last 100 frames brake while still turning
      // back. With side -1 the steering values become -0.3, -1 and 0.5.
      const float steer = i < 300 ? 0.3f : i < 450 ? 1.0f : -0.5f;
      car->Move(i < 500 ? 1.0f : -1.0f, side * steer, false);
      local.Step();
    }
    return std::pair(car->transform().position(), Yaw(car));
  };
  const auto [right, rightYaw] = drive(1.0f);
  const auto [left, leftYaw] = drive(-1.0f);
  // Guards the comparison below: a car that did not steer at all would stay near x = 0 and match
  // its own mirror image.
  EXPECT_GT(right.x, 10.0f) << "the drive went well to the right";
  // The mirror is the plane x = 0, so x and yaw change sign while z stays the same.
  EXPECT_NEAR(left.x, -right.x, 0.005f);
  EXPECT_NEAR(left.z, right.z, 0.005f);
  EXPECT_NEAR(leftYaw, -rightYaw, 0.05f);
}

// The car reads its inputs once per physics step: the same inputs on the same steps end in the
// very same place at any frame rate.
TEST_F(CarTest, SameStepsAtAnyFrameRateEndBitIdentical) {
  struct Command {
    // How long the command stays in force before the next one replaces it, not a delay before it
    // starts.
    double seconds;
    float motor, steer;
    bool handBrake;
  };
  // Each command starts on a frame of every rate below and between two physics steps.
  const Command drive[] = {
      {1.0, 1, 0, false}, {0.4, 1, 1, false}, {0.6, 1, 0, false}, {1.4, -1, 0, false}, {0.3, 0, 0, true}};
  auto run = [&](double fps) {
    engine::testing::HeadlessWorld local({.frameStep = 1.0 / fps});
    CarController* car = CarOnFlatGround(local.world());
    // The first command starts here, after the drop. 31/30 s is frame 31 at 30 fps, 62 at 60 fps
    // and 124 at 120 fps. The loops compare with a margin of 1e-6, so rounding in the summed frame
    // times cannot add an extra frame.
    double until = 31.0 / 30.0;
    for (const Command& c : drive) {
      while (local.world().time().time < until - 1e-6) local.Step();
      until += c.seconds;
      // Called once per command and not every frame, so the test also relies on the controller
      // keeping its inputs until the next Move.
      car->Move(c.motor, c.steer, c.handBrake);
    }
    while (local.world().time().time < until - 1e-6) local.Step();
    return std::pair(car->transform().position(), car->transform().rotation());
  };
  const auto slow = run(30);
  // Two cars that never moved would agree at any frame rate, so the reference run has to cover
  // some distance.
  EXPECT_GT(glm::length(slow.first), 0.5f) << "the drive went somewhere";
  for (double fps : {60.0, 120.0}) {
    SCOPED_TRACE(fps);
    const auto fast = run(fps);
    // Exact equality on purpose: a tolerance would hide a step that read its inputs one frame
    // early or late.
    EXPECT_EQ(fast.first, slow.first);
    EXPECT_EQ(fast.second, slow.second);
  }
}

TEST_F(CarTest, SteeringSignPicksTheSide) {
  struct Case {
    float steer;
    float side;  // +1 right (+X), -1 left
  };
  for (const Case& c : {Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}, Case{0.5f, 1.0f}}) {
    SCOPED_TRACE(c.steer);
    engine::testing::HeadlessWorld local;
    CarController* car = CarOnFlatGround(local.world());
    // A second of straight driving first, because a car that is not rolling cannot change its
    // heading by steering.
    for (int i = 0; i < 60; ++i) {
      car->Move(1, 0, false);
      local.Step();
    }
    for (int i = 0; i < 60; ++i) {
      car->Move(1, c.steer, false);
      local.Step();
    }
    // Multiplying by the side lets one check serve both directions: on the left, an x of -2
    // becomes 2 and passes the same lower limit.
    EXPECT_GT(c.side * car->steerAngle(), 0.0f);
    EXPECT_GT(c.side * car->transform().position().x, 0.5f);
    Vector3 f = car->forward();
    // The x part of the forward vector is the sine of the yaw, so 0.2 asks for a turn of at least
    // about 11.5 degrees.
    EXPECT_GT(c.side * f.x, 0.2f) << "heading turned the same way";
  }
}

TEST_F(CarTest, TurningCircleIsTight) {
  Ground();
  CarController* car = Car();
  Drive(car, 1, 0, false, 0.6);
  // Circle at parking pace; record the spread of positions over a full lap.
  Vector3 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 600; ++i) {
    // Throttle goes on below 10 km/h and off above it, which holds a slow, roughly steady pace
    // without a speed controller.
    float motor = car->speed() < 10.0f ? 1.0f : 0.0f;
    car->Move(motor, 1, false);
    hw.Step();
    // The first two seconds or so are left out: they include the move from the straight run into
    // the circle, which would stretch the measured area.
    if (i > 120) {
      lo = glm::min(lo, car->transform().position());
      hi = glm::max(hi, car->transform().position());
    }
  }
  // For a full lap the longer side of the box round the positions is the circle's diameter. The
  // lower limit below catches a car that hardly moves or turns on the spot.
  const float diameter = std::max(hi.x - lo.x, hi.z - lo.z);
  EXPECT_GT(diameter, 5.0f);
  EXPECT_LT(diameter, 9.0f) << "a small car turns within a parking lane or two";
}

TEST_F(CarTest, BrakingStopsTheCarWithinAShortDistance) {
  struct Case {
    const char* name;
    float motor;
    bool handBrake;
  };
  // The two ways to slow down: the hand brake with no motor, and a motor input of -1, which brakes
  // for as long as the car still rolls forwards.
  for (const Case& c : {Case{"hand brake", 0.0f, true}, Case{"brake pedal", -1.0f, false}}) {
    SCOPED_TRACE(c.name);
    engine::testing::HeadlessWorld local;
    CarController* car = CarOnFlatGround(local.world());
    // The time limit ends the loop if the car never gets to 30 km/h, and the assertion after it
    // then reports that.
    while (car->speed() < 30.0f && local.world().time().time < 20.0) {
      car->Move(1, 0, false);
      local.Step();
    }
    ASSERT_GE(car->speed(), 30.0f);
    const float z0 = car->transform().position().z;
    int frames = 0;
    while (car->forwardSpeed() > 0.5f && frames < 600) {
      car->Move(c.motor, 0, c.handBrake);
      local.Step();
      ++frames;
    }
    const float distance = car->transform().position().z - z0;
    // 30 km/h is 8.33 m/s, so stopping in 5.5 m takes an average deceleration of about 6.3 m/s².
    EXPECT_LT(distance, 5.5f) << "from 30 km/h";
    EXPECT_LT(frames, 90) << "within a second and a half";
    // Keep the inputs: the car does not roll off or start backwards on its own.
    for (int i = 0; i < 10; ++i) {
      // The motor goes to 0 in both cases, because holding -1 would drive a stopped car backwards.
      // Only the hand brake setting carries over.
      car->Move(0, 0, c.handBrake);
      local.Step();
    }
    EXPECT_LT(car->speed(), 0.5f);
  }
}

TEST_F(CarTest, MotorMinusOneDrivesBackwards) {
  Ground();
  CarController* car = Car();
  Drive(car, 0, 0, false, 1.0);
  const float z0 = car->transform().position().z;
  Drive(car, -1, 0, false, 6.0);
  EXPECT_LT(car->forwardSpeed(), -10.0f);
  EXPECT_GE(car->forwardSpeed(), -car->settings.reverseTopSpeed);
  EXPECT_LT(car->transform().position().z, z0 - 10.0f);
}

TEST_F(CarTest, FullLockAtTopSpeedDoesNotTipOver) {
  Ground();
  CarController* car = Car();
  while (car->speed() < car->topSpeed() * 0.97f && world.time().time < 30.0) Drive(car, 1, 0, false, 0.1);
  // The loop above also ends at 30 s, so this makes sure the steering test really starts close to
  // top speed.
  ASSERT_GE(car->speed(), car->topSpeed() * 0.97f);
  // Both start at the far end of their range, so the first frame sets them: up.y cannot exceed 1,
  // and the car cannot be a metre under the road.
  float lowestUp = 1.0f, highest = -1.0f;
  // Full lock one way goes straight to full lock the other way with the throttle still down, so
  // the second pass begins while the car is still leaning from the first.
  for (float steer : {1.0f, -1.0f}) {
    for (int i = 0; i < 240; ++i) {
      car->Move(1, steer, false);
      hw.Step();
      lowestUp = std::min(lowestUp, car->transform().up().y);
      highest = std::max(highest, car->transform().position().y);
    }
  }
  EXPECT_GT(lowestUp, 0.99f) << "leans a few degrees at most";
  EXPECT_LT(highest, 0.3f) << "stays on the road";
  Drive(car, 0, 0, true, 3.0);
  EXPECT_EQ(car->wheelsOnGround(), 4);
  EXPECT_GT(car->transform().up().y, 0.999f);
}

TEST_F(CarTest, MoveClampsItsInputs) {
  Ground();
  CarController* car = Car();
  struct Case {
    float motor, steer, wantMotor, wantSteer;
  };
  // One case beyond both limits, one in range that must come back unchanged, and one with NaN.
  // Comparisons with NaN are false, so a clamp made only of comparisons can let it through, and
  // EXPECT_EQ would fail on it since NaN does not equal itself.
  const Case cases[] = {{2.0f, -3.0f, 1.0f, -1.0f}, {-0.5f, 0.25f, -0.5f, 0.25f}, {NAN, NAN, 0.0f, 0.0f}};
  for (const Case& c : cases) {
    car->Move(c.motor, c.steer, true);
    EXPECT_EQ(car->motorInput(), c.wantMotor);
    EXPECT_EQ(car->steerInput(), c.wantSteer);
    EXPECT_TRUE(car->handBrakeInput());
  }
}

TEST_F(CarTest, BadTuningFallsBackToDefaultsWithAWarning) {
  Ground();
  vehicle::CarLayout layout;
  // Both values are out of range but the rest of the settings are left at their defaults, so the
  // checks below see each bad field replaced on its own.
  layout.settings.mass = -5.0f;
  layout.settings.maxSteerAngle = 200.0f;
  auto* car = vehicle::CreateCar(world, layout)->GetComponent<CarController>();
  EXPECT_TRUE(hw.log().Contains("mass is -5"));
  EXPECT_EQ(car->settings.mass, vehicle::CarSettings{}.mass);
  EXPECT_EQ(car->settings.maxSteerAngle, vehicle::CarSettings{}.maxSteerAngle);
  // The defaults have to pass validation themselves, since they are what a bad value is replaced
  // with.
  EXPECT_FALSE(vehicle::CarSettings{}.Validate().has_value());
}

TEST_F(CarTest, WheelMeshesFollowTheWheels) {
  Ground();
  CarController* car = Car();
  Drive(car, 0, 0, false, 1.0);
  // Index 1 is the front right wheel, as the offsets checked below show: 0.725 m to the right and
  // 1.25 m ahead of the car's origin.
  Transform* front = car->wheels[1].mesh.get();
  Transform* rear = car->wheels[3].mesh.get();
  ASSERT_TRUE(front && rear);
  const Quaternion rearBefore = rear->rotation();
  Drive(car, 1, 1, false, 0.5);
  // Each mesh sits at its wheel: beside the body, at wheel-radius height above the road.
  const Vector3 local = car->transform().InverseTransformPoint(front->position());
  EXPECT_NEAR(local.x, 0.725f, 0.05f);
  EXPECT_NEAR(local.z, 1.25f, 0.05f);
  EXPECT_NEAR(front->position().y, car->settings.wheelRadius, 0.05f);
  EXPECT_GT(Angle(rearBefore, rear->rotation()), 5.0f) << "the rear wheel rolled";
  // Measured in the car's own space, so the turning of the body does not count as steering. A
  // forward.x of 0.3 is a wheel angle of about 17.5 degrees.
  const Vector3 frontForward = car->transform().InverseTransformDirection(front->forward());
  EXPECT_GT(frontForward.x, 0.3f) << "the front wheel is steered right";
}

TEST_F(CarTest, TaggedCarThroughATriggerEntersOnceAndExitsOnce) {
  Ground();
  GameObject* zone = world.CreateGameObject("ParkingSpot");
  zone->transform().SetPosition({0, 1, 15});
  auto* box = zone->AddComponent<BoxCollider>();
  // Centred at z = 15 and 6 m long, the zone runs from z = 12 to 18. At 2 m high and centred at y
  // = 1, it reaches down to the road.
  box->size = {5, 2, 6};
  box->isTrigger = true;
  auto* log = zone->AddComponent<EventLog>();
  CarController* car = Car();
  while (car->transform().position().z < 9.0f) Drive(car, 1, 0, false, 0.05);
  Drive(car, 0, 0, true, 3.0);  // stopped inside, held still
  // With the car's origin past z = 11, the front wheels 1.25 m ahead are beyond the near edge at
  // 12.
  EXPECT_GT(car->transform().position().z, 11.0f);
  EXPECT_TRUE(car->isHeld());
  // Still a single entry after three seconds at rest: a held car must neither lose its overlap
  // with the zone nor report it again.
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter Player"}));
  Drive(car, 1, 0, false, 3.0);  // and out the other side
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter Player", "exit Player"}));
  EXPECT_GT(car->transform().position().z, 20.0f);
  EXPECT_EQ(car->wheelsOnGround(), 4) << "wheels never stand on a trigger";
}

TEST_F(CarTest, ParkedCarKnockedByAnotherBodyMoves) {
  Ground();
  CarController* car = Car();
  Drive(car, 0, 0, true, 2.0);
  ASSERT_TRUE(car->isHeld());
  GameObject* ball = world.CreateGameObject("Ball");
  ball->transform().SetPosition({-6, 0.8f, 0});
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  auto* rb = ball->AddComponent<Rigidbody>();
  // A heavy, fast ball, so the blow is far stronger than the few centimetres of movement asked for
  // below. It starts 6 m to the side and reaches the car well within the second that follows.
  rb->SetMass(800);
  rb->SetVelocity({15, 0, 0});
  const Vector3 before = car->transform().position();
  // The hand brake stays on, so whatever movement follows comes from the collision and not from a
  // released hold.
  Drive(car, 0, 0, true, 1.0);
  EXPECT_GT(glm::length(car->transform().position() - before), 0.05f) << "the hold is no wall";
}

TEST_F(CarTest, TwinRunsWithTheSameInputsEndBitIdentical) {
  auto run = [] {
    engine::testing::HeadlessWorld local;
    World& w = local.world();
    FlatGround(w);
    for (int i = 0; i < 20; ++i) {  // cones in the way
      GameObject* cone = w.CreateGameObject("Cone");
      // Two rows of ten, at z = 8 and z = 10, with x running from -2 to 1.6. `i / 10` is integer
      // division that picks the row: cone 13 stands at x = -0.8, z = 10.
      cone->transform().SetPosition({-2.0f + 0.4f * static_cast<float>(i % 10), 0.4f, 8.0f + 2.0f * (i / 10)});
      cone->AddComponent<BoxCollider>()->size = {0.3f, 0.8f, 0.3f};
      cone->AddComponent<Rigidbody>()->SetMass(3);
    }
    vehicle::CarLayout layout;
    layout.position = {0, 0.3f, 0};
    auto* car = vehicle::CreateCar(w, layout)->GetComponent<CarController>();
    for (int i = 0; i < 400; ++i) {
      // Forwards for 200 frames, then the motor reversed, with a steering wave of about 126 frames
      // and the hand brake from frame 351. The changing inputs and the loose cones give any
      // difference between the runs many contacts to grow through.
      car->Move(i < 200 ? 1.0f : -1.0f, std::sin(i * 0.05f), i > 350);
      local.Step();
    }
    return std::pair(car->transform().position(), car->transform().rotation());
  };
  const auto a = run();
  const auto b = run();
  EXPECT_EQ(a.first, b.first);
  EXPECT_EQ(a.second, b.second);
}

TEST_F(CarTest, CarStaysDrivableWhileTheSceneChangesAroundIt) {
  Ground();
  CarController* car = Car();
  Drive(car, 1, 0, false, 1.5);
  const float before = car->speed();
  // A level switching objects on and off while the car drives.
  GameObject* cone = world.CreateGameObject("Cone");
  // Off to the side, out of the car's path, so only the change to the set of colliders can affect
  // the car, not a collision.
  cone->transform().SetPosition({20, 0.5f, 0});
  cone->AddComponent<BoxCollider>();
  Drive(car, 1, 0, false, 0.1);
  cone->SetActive(false);
  Drive(car, 1, 0, false, 0.4);
  EXPECT_GT(car->speed(), before) << "still accelerating";
  // Parked and left alone long enough for Bullet's own sleep, it still answers the throttle.
  Drive(car, 0, 0, true, 8.0);
  // The brake comes off without any throttle, so the car has been idle for 13 s in all when the
  // motor is asked for again.
  Drive(car, 0, 0, false, 5.0);
  Drive(car, 1, 0, false, 1.0);
  EXPECT_GT(car->speed(), 8.0f);
}

// --- Horn, cameras, registry ------------------------------------------------------------------

TEST_F(CarTest, HornPlaysOnceWhileHeldAndStops) {
  GameObject* car = world.CreateGameObject("Car");
  auto* source = car->AddComponent<AudioSource>();
  auto clip = std::make_shared<AudioClip>();
  clip->name = "Sounds/horn";
  // Shorter than the half second the horn is held, so a horn that started the clip again when it
  // ran out would leave a second Play record.
  clip->length = 0.4f;
  source->SetClip(clip);
  auto* horn = car->AddComponent<vehicle::Horn>();
  horn->source = source;
  for (int i = 0; i < 30; ++i) {  // held for half a second, called every frame
    horn->HornOn();
    hw.Step();
  }
  horn->HornOff();
  hw.Step();
  // Stop records are taken whatever clip they name, Play records only for the horn's clip. The
  // result is the order of events alone.
  std::vector<AudioRecord::Kind> kinds;
  for (const AudioRecord& r : hw.audio().records())
    if (r.clip == "Sounds/horn" || r.kind == AudioRecord::Kind::Stop) kinds.push_back(r.kind);
  EXPECT_EQ(kinds, (std::vector<AudioRecord::Kind>{AudioRecord::Kind::Play, AudioRecord::Kind::Stop}));
  EXPECT_FALSE(source->isPlaying());
  // HornOff has to clear the held state, or this second press would be taken for part of the
  // first.
  horn->HornOn();
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(CarTest, CameraSwitcherCyclesThroughItsCameras) {
  auto* switcher = world.CreateGameObject("Cameras")->AddComponent<vehicle::CameraSwitcher>();
  std::vector<GameObject*> cams;
  for (const char* n : {"Chase", "Bonnet", "Top"}) {
    cams.push_back(world.CreateGameObject(n));
    switcher->cameras.emplace_back(cams.back());
  }
  auto active = [&] {
    std::string s;
    // One digit per camera in list order, so a result with two cameras on, or none, is visible
    // too.
    for (GameObject* c : cams) s += c->activeSelf() ? "1" : "0";
    return s;
  };
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    switcher->NextCamera();
    seen.push_back(active());
  }
  // The first call already moves on to the second camera, so the first counts as current from the
  // start. The third call wraps round to it.
  EXPECT_EQ(seen, (std::vector<std::string>{"010", "001", "100", "010"}));
}

TEST_F(CarTest, RegistryReportsTheNewestActivePlayerCar) {
  Ground();
  EXPECT_EQ(vehicle::VehicleRegistry::ActivePlayerVehicle(world), nullptr);
  CarController* first = Car({-5, 0.3f, 0});
  CarController* second = Car({5, 0.3f, 0}, 90.0f);
  CarController* ai = Car({0, 0.3f, 20});
  // The newest car stops being a candidate the moment its flag is cleared: no frame runs before
  // the registry is asked.
  ai->playerControlled = false;
  EXPECT_EQ(vehicle::VehicleRegistry::ActivePlayerVehicle(world), second);
  Drive(second, 1, 0, false, 1.0);
  CarController* active = vehicle::VehicleRegistry::ActivePlayerVehicle(world);
  EXPECT_GT(active->speed(), 5.0f);
  EXPECT_EQ(active->topSpeed(), active->settings.topSpeed);
  EXPECT_EQ(active->rigidbody(), second->gameObject()->GetComponent<Rigidbody>());
  EXPECT_NEAR(active->forward().x, 1.0f, 0.01f);
  second->gameObject()->SetActive(false);
  EXPECT_EQ(vehicle::VehicleRegistry::ActivePlayerVehicle(world), first);
  // Both go off, then come back in reverse order of creation. `first` is now the latest enabled
  // although it is the older object, which tells order of enabling from order of creation.
  first->gameObject()->SetActive(false);
  second->gameObject()->SetActive(true);
  first->gameObject()->SetActive(true);
  EXPECT_EQ(vehicle::VehicleRegistry::ActivePlayerVehicle(world), first) << "enabled last";
  // Removed at once, without a frame in between, so the registry must drop the car as it is
  // destroyed and fall back to the one still active.
  world.DestroyImmediate(first->gameObject());
  EXPECT_EQ(vehicle::VehicleRegistry::ActivePlayerVehicle(world), second);
}

TEST_F(CarTest, FollowCameraSitsBehindTheCarAndBlendsSettingChanges) {
  Ground();
  CarController* car = Car({0, 0.3f, 0}, 90.0f);  // facing +X
  GameObject* rig = vehicle::CreateCarCameraRig(world);
  auto* cam = rig->GetComponent<vehicle::CarCamera>();
  cam->target = &car->transform();
  hw.StepSeconds(1.0);
  // The camera object sits two levels below the rig. The position check further down expects it to
  // coincide with the rig, so tests may read the rig's position as the camera's.
  Transform* camera = rig->transform().GetChild(0)->GetChild(0);
  ASSERT_NE(camera, nullptr);
  const Vector3 carPos = car->transform().position();
  // The car faces +X, so behind it means a smaller x. The default follow distance is 7 m and the
  // default height 5 m.
  EXPECT_NEAR(rig->transform().position().x, carPos.x - 7.0f, 0.05f) << "behind the car";
  EXPECT_NEAR(rig->transform().position().y, carPos.y + 5.0f, 0.05f);
  EXPECT_NEAR(glm::length(camera->position() - rig->transform().position()), 0.0f, 1e-4f);
  EXPECT_GT(glm::dot(camera->forward(), Vector3(1, 0, 0)), 0.5f) << "looking at the car";

  // The zoom zone's values: closer, lower, no orbit; the change is smooth, not a jump.
  cam->distance = 5.0f;
  cam->height = 2.0f;
  cam->orbit = false;
  hw.Step();
  // After one frame the distance has to have left 7 but not yet reached 5, which rules out both a
  // setting that is ignored and one that jumps.
  EXPECT_LT(cam->currentDistance(), 6.9f);
  EXPECT_GT(cam->currentDistance(), 5.2f);
  hw.StepSeconds(1.5);
  EXPECT_NEAR(cam->currentDistance(), 5.0f, 0.02f);
  EXPECT_NEAR(cam->currentHeight(), 2.0f, 0.02f);
}

TEST_F(CarTest, DraggingOrbitsTheFollowCameraOnlyWhenOrbitIsOn) {
  Ground();
  CarController* car = Car();
  GameObject* rig = vehicle::CreateCarCameraRig(world);
  auto* cam = rig->GetComponent<vehicle::CarCamera>();
  cam->target = &car->transform();
  hw.StepSeconds(0.5);
  auto drag = [&] {
    hw.input().MouseDown(0, {400, 300});
    hw.Step();
    for (int i = 1; i <= 20; ++i) {
      // Each 10 px move gets its own frame, 200 px in all. The release is at the last position, so
      // it adds no movement of its own.
      hw.input().MouseMove({400.0f + 10.0f * i, 300});
      hw.Step();
    }
    hw.input().MouseUp(0, {600, 300});
    hw.Step();
  };
  drag();
  EXPECT_GT(cam->orbitYaw(), 30.0f);
  cam->orbit = false;
  hw.StepSeconds(2.0);
  EXPECT_NEAR(cam->orbitYaw(), 0.0f, 1.0f) << "orbit off brings the camera back behind";
  drag();
  EXPECT_NEAR(cam->orbitYaw(), 0.0f, 1.0f);
}

// The parking views: a rig with a real camera on the default car, on a 1280x720 screen.
class ParkingViewTest : public CarTest {
 protected:
  // These stay null until SetUp has built the ground, the car and the rig in the fixture's world.
  CarController* car = nullptr;
  vehicle::CarCamera* cam = nullptr;
  Camera* lens = nullptr;

  void SetUp() override {
    world.screen().width = 1280;
    world.screen().height = 720;
    Ground();
    car = Car();
    GameObject* rig = vehicle::CreateCarCameraRig(world);
    cam = rig->GetComponent<vehicle::CarCamera>();
    cam->target = &car->transform();
    // A real Camera goes on the rig's inner camera object, so tests can project world points to
    // pixels. The screen size and field of view are fixed as well, because the lengths on screen
    // depend on both.
    lens = rig->transform().GetChild(0)->GetChild(0)->gameObject()->AddComponent<Camera>();
    lens->fieldOfView = 55;
    hw.StepSeconds(0.5);
  }
  Vector3 CameraPos() const { return cam->transform().position(); }
  Vector3 CameraForward() const { return cam->transform().forward(); }
  /// Screen pixels between the car's nose and tail, from the camera.
  float CarLengthOnScreen() const {
    const Vector3 half = car->transform().forward() * (vehicle::CarLayout{}.bodySize.z * 0.5f);
    const Vector3 c = car->transform().position();
    // Converting to Vector2 drops the third component of the projected points, leaving a distance
    // in pixels.
    return glm::length(Vector2(lens->WorldToScreenPoint(c + half)) - Vector2(lens->WorldToScreenPoint(c - half)));
  }
};

TEST_F(ParkingViewTest, ReversingSwingsTheChaseRoundToLookWhereTheCarGoes) {
  EXPECT_LT(CameraPos().z, car->transform().position().z - 5.0f) << "behind the car at first";
  Drive(car, -1.0f, 0.0f, false, 3.0);
  // The checks on the view mean nothing unless the car really is going backwards.
  ASSERT_LT(car->forwardSpeed(), -3.0f) << "backing";
  EXPECT_TRUE(cam->reversing());
  EXPECT_GT(CameraPos().z, car->transform().position().z + 5.0f) << "in front of the car";
  EXPECT_GT(glm::dot(CameraForward(), Vector3(0, 0, -1)), 0.6f) << "looking back, the way the car moves";

  // Braking to a stop keeps the view; driving off forwards swings it back behind.
  Drive(car, 0.0f, 0.0f, true, 2.0);
  EXPECT_TRUE(cam->reversing()) << "a stop does not flick the view";
  Drive(car, 1.0f, 0.0f, false, 3.0);
  EXPECT_FALSE(cam->reversing());
  EXPECT_LT(CameraPos().z, car->transform().position().z - 5.0f);
  EXPECT_GT(glm::dot(CameraForward(), Vector3(0, 0, 1)), 0.6f);

  // Swing off: the chase keeps looking forwards however the car goes.
  cam->reverseSwing = 0.0f;
  Drive(car, -1.0f, 0.0f, false, 3.0);
  EXPECT_LT(CameraPos().z, car->transform().position().z - 5.0f);
}

TEST_F(ParkingViewTest, TopViewLooksDownOnTheCarFollowsItAndZooms) {
  // NextView returns true while it moves to a further view of the rig and false when it wraps back
  // to the chase. The camera switcher test below depends on the same rule.
  EXPECT_TRUE(cam->NextView()) << "chase, then top";
  hw.StepSeconds(1.5);
  const Vector3 carPos = car->transform().position();
  EXPECT_NEAR(CameraPos().x, carPos.x, 0.05f);
  EXPECT_NEAR(CameraPos().z, carPos.z, 0.05f);
  EXPECT_LT(CameraForward().y, -0.99f) << "straight down";
  // The car's front is up the screen and its length a fifth of the screen's height.
  const Vector3 nose = lens->WorldToScreenPoint(carPos + car->transform().forward() * 2.0f);
  const Vector3 tail = lens->WorldToScreenPoint(carPos - car->transform().forward() * 2.0f);
  EXPECT_GT(nose.y, tail.y + 50.0f);
  EXPECT_NEAR(nose.x, tail.x, 1.0f);
  // A fifth of the 720 px height is 144 px, and the tolerance of 0.01 is about 7 px.
  EXPECT_NEAR(CarLengthOnScreen() / 720.0f, 0.2f, 0.01f);

  // It follows the car round a turn, staying over it with the front still up.
  Drive(car, 1.0f, 0.6f, false, 4.0);
  Drive(car, 0.0f, 0.0f, true, 1.0);
  // No new Move is given, so the hand brake still holds the car while the view settles over it.
  hw.StepSeconds(1.5);
  const Vector3 moved = car->transform().position();
  ASSERT_GT(glm::length(moved - carPos), 5.0f);
  EXPECT_NEAR(CameraPos().x, moved.x, 0.1f);
  EXPECT_NEAR(CameraPos().z, moved.z, 0.1f);
  EXPECT_NEAR(CarLengthOnScreen() / 720.0f, 0.2f, 0.01f);
  const Vector3 nose2 = lens->WorldToScreenPoint(moved + car->transform().forward() * 2.0f);
  const Vector3 tail2 = lens->WorldToScreenPoint(moved - car->transform().forward() * 2.0f);
  EXPECT_GT(nose2.y, tail2.y + 50.0f);

  // The wheel zooms in (up) and out, within the limits.
  const float before = CarLengthOnScreen();
  hw.input().Push({InputEvent::Type::MouseWheel, 0, 0.0f, 3.0f});
  hw.StepSeconds(1.0);
  EXPECT_GT(CarLengthOnScreen(), before * 1.3f);
  // Far more scrolling than the range needs, so the zoom ends at its lower limit and can be
  // compared with it exactly.
  for (int i = 0; i < 30; ++i) {
    hw.input().Push({InputEvent::Type::MouseWheel, 0, 0.0f, -3.0f});
    hw.Step();
  }
  hw.StepSeconds(1.0);
  EXPECT_FLOAT_EQ(cam->topZoom, cam->topZoomMin);
  // The car's length on screen grows in proportion to topZoom, with a fifth of the height at zoom
  // 1.
  EXPECT_NEAR(CarLengthOnScreen() / 720.0f, 0.2f * cam->topZoomMin, 0.01f);

  EXPECT_FALSE(cam->NextView()) << "top, then back to the chase";
  hw.StepSeconds(1.5);
  // The car has turned by now, so the camera's offset is measured along the car's own forward axis
  // and not along z.
  EXPECT_LT(glm::dot(CameraPos() - car->transform().position(), car->transform().forward()), -5.0f) << "behind the car again";
}

TEST_F(ParkingViewTest, APinchOnTheGameZoomsTheTopViewAndTwoThumbsOnTheControlsDoNot) {
  cam->SetView(vehicle::CarCamera::View::Top);
  hw.StepSeconds(1.0);
  auto pinch = [&](float left, float right) {
    hw.input().TouchDown(1, {left, 360});
    hw.input().TouchDown(2, {right, 360});
    // A frame with both fingers down and still, before they move, gives the pinch its starting
    // distance of 200 px.
    hw.Step();
    for (int i = 1; i <= 10; ++i) {
      hw.input().TouchMove(1, {left - 5.0f * i, 360});
      hw.input().TouchMove(2, {right + 5.0f * i, 360});
      hw.Step();
    }
    hw.input().TouchUp(1, {left - 50, 360});
    hw.input().TouchUp(2, {right + 50, 360});
    hw.StepSeconds(1.0);
  };
  const float before = CarLengthOnScreen();
  pinch(540, 740);
  // The fingers went from 200 to 300 px apart: half as close again.
  EXPECT_NEAR(cam->topZoom, 1.5f, 0.03f);
  EXPECT_NEAR(CarLengthOnScreen() / before, 1.5f, 0.05f);

  // Thumbs that came down on the pedals and slide apart drive, they do not zoom.
  ui::Root root = ui::CreateCanvas(world, {.name = "Controls"});
  for (float x : {-150.0f, 150.0f})
    ui::CreateButton(*root.safeArea, {.name = "Pedal", .position = {x, 0}, .size = {200, 200}, .onPointerDown = [] {}});
  // One frame with the new buttons in place before the touches land, so they can be found under
  // the thumbs.
  hw.Step();
  pinch(540, 740);
  // The same gesture as before, so if it counted as a pinch the zoom would have moved away from
  // 1.5.
  EXPECT_NEAR(cam->topZoom, 1.5f, 0.03f);
}

TEST_F(ParkingViewTest, TheSwitcherGoesThroughTheRigsViewsBeforeTheNextCamera) {
  GameObject* other = world.CreateGameObject("Other");
  other->SetActive(false);
  auto* switcher = world.CreateGameObject("Switcher")->AddComponent<vehicle::CameraSwitcher>();
  // The switcher is given the inner camera object, not the rig that carries CarCamera, so it has
  // to find the views from there.
  GameObject* chase = lens->gameObject();
  switcher->cameras = {chase, other};
  switcher->NextCamera();
  EXPECT_EQ(cam->view(), vehicle::CarCamera::View::Top);
  EXPECT_TRUE(chase->activeSelf());
  EXPECT_FALSE(other->activeSelf());
  switcher->NextCamera();
  // The call that finds no further view also puts the rig back to the chase, so the rig starts
  // from its first view when the switcher comes round to it again.
  EXPECT_EQ(cam->view(), vehicle::CarCamera::View::Chase);
  EXPECT_TRUE(other->activeSelf()) << "after the rig's last view, the next camera";
  EXPECT_FALSE(chase->activeSelf());
  switcher->NextCamera();
  EXPECT_TRUE(chase->activeSelf());
  EXPECT_EQ(cam->view(), vehicle::CarCamera::View::Chase);
}

}  // namespace
