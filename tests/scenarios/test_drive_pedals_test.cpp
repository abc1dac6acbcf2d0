// How the pedals of the test drive feel, for every car of the garage, played by touches only:
// a tap creeps, a held pedal reaches the top speed, reverse keeps to its limit, and a player
// tapping the gas can hold walking pace. The car is only placed (on the open grass outside the
// lot, where it has room) before the fingers take over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TestDriveDriver.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

using drivetest::Car;
using drivetest::Driver;
using engine::Vector3;

constexpr int kCars = 6;

class TestDrivePedals : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    state::SaveData::Instance = state::SaveData{};
    state::SaveData::Instance.CurrentCar = GetParam();
    state::SaveLoadManager::SaveGame();
    scenes::RegisterAll(hw.world());
    ASSERT_TRUE(hw.world().LoadSceneNow(scenes::kTestDriveScene));
    hw.Step(2);
    ASSERT_NE(Car(hw), nullptr);
  }
  void TearDown() override { state::SaveData::Instance = state::SaveData{}; }

  // At rest on the grass at `z` (x = −120), facing +Z.
  void PlaceOnGrass(float z) {
    vehicle::CarController* car = Car(hw);
    car->transform().SetPositionAndRotation({-120.0f, 0.0f, z}, engine::IdentityRotation());
    car->rigidbody()->SetVelocity({0, 0, 0});
    car->rigidbody()->SetAngularVelocity({0, 0, 0});
    hw.Step(60);
    ASSERT_LT(car->speed(), 0.5f);
  }
  float along() { return Car(hw)->forwardSpeed(); }

  engine::testing::HeadlessWorld hw;
};

TEST_P(TestDrivePedals, ATapCreepsAndAHeldPedalReachesTopSpeed) {
  PlaceOnGrass(-192.0f);
  Driver d(hw);
  const Vector3 from = Car(hw)->transform().position();
  ASSERT_TRUE(d.Hold("GasPedal"));
  for (int i = 0; i < 15; ++i) d.Step();  // a quarter of a second
  d.Lift();
  float peak = 0;
  for (int i = 0; i < 180; ++i) {
    d.Step();
    peak = std::max(peak, along());
  }
  const float crept = glm::length(Car(hw)->transform().position() - from);
  EXPECT_GT(crept, 0.03f) << "a tap moves the car";
  EXPECT_LT(crept, 0.3f) << "but only a little";
  EXPECT_LT(peak, 2.0f) << "a tap creeps, km/h";

  // Held from rest: a gentle start, about a second to 10 km/h, then the car's top speed.
  ASSERT_TRUE(d.Hold("GasPedal"));
  int frames = 0;
  for (; frames < 120 && along() < 10.0f; ++frames) d.Step();
  EXPECT_GT(frames, 45) << "not quicker than 0.75 s to 10 km/h";
  EXPECT_LT(frames, 90) << "not slower than 1.5 s to 10 km/h";
  float top = 0;
  for (int i = 0; i < 30 * 60 && Car(hw)->transform().position().z < 190.0f; ++i) {
    d.Step();
    top = std::max(top, along());
  }
  EXPECT_GT(top, Car(hw)->topSpeed() - 1.5f);
  EXPECT_LT(top, Car(hw)->topSpeed() + 0.5f);
}

TEST_P(TestDrivePedals, ReverseNeverPassesItsLimit) {
  PlaceOnGrass(192.0f);
  Driver d(hw);
  ASSERT_TRUE(d.Tap("ReverseButton"));
  ASSERT_TRUE(d.Hold("GasPedal"));
  const float limit = Car(hw)->settings.reverseTopSpeed;
  float fastest = 0;
  for (int i = 0; i < 12 * 60; ++i) {
    d.Step();
    fastest = std::max(fastest, -along());
  }
  EXPECT_GT(fastest, limit - 1.5f) << "reverse reaches its limit";
  EXPECT_LE(fastest, limit + 0.25f) << "and never goes past it";
}

// The reverse gear with the game's reverse push on top pulls away no quicker than drive does.
TEST_P(TestDrivePedals, ReverseIsNoQuickerThanForward) {
  auto afterASecond = [&](float z, bool reverse) {
    PlaceOnGrass(z);
    Driver d(hw);
    if (reverse) {
      EXPECT_TRUE(d.Tap("ReverseButton"));
    }
    EXPECT_TRUE(d.Hold("GasPedal"));
    for (int i = 0; i < 60; ++i) d.Step();
    const float v = std::fabs(along());
    d.Lift();
    if (reverse) {
      EXPECT_TRUE(d.Tap("ReverseButton"));
    }
    return v;
  };
  const float forward = afterASecond(-192.0f, false);
  const float backward = afterASecond(192.0f, true);
  EXPECT_GT(forward, 5.0f);
  EXPECT_GT(backward, 3.0f) << "reverse still pulls away";
  EXPECT_LE(backward, forward);
}

// A player keeping walking pace by touch: the gas held while the speed they see is below `low`
// and lifted once it is above `high`, reacting a fifth of a second late. The slowest and fastest
// km/h from the fifth second on, once the car is under way.
struct Band {
  float slowest = 100, fastest = 0;
};
Band KeepPace(engine::testing::HeadlessWorld& hw, float low, float high) {
  Driver d(hw);
  std::vector<float> seen(12, 0.0f);  // what the player sees lags by this many frames
  Band band;
  for (int i = 0; i < 12 * 60; ++i) {
    float& late = seen[static_cast<size_t>(i) % seen.size()];
    if (late < low) d.Hold("GasPedal");
    else if (late > high) d.Lift();
    late = Car(hw)->forwardSpeed();
    d.Step();
    if (i >= 4 * 60) {
      band.slowest = std::min(band.slowest, Car(hw)->forwardSpeed());
      band.fastest = std::max(band.fastest, Car(hw)->forwardSpeed());
    }
  }
  d.Lift();
  return band;
}

// Pressed again while rolling, the drive builds slowly, so the car eases past the speed at which
// the player lifts instead of surging: it stays near walking pace, though the player reacts late.
TEST_P(TestDrivePedals, TappingTheGasHoldsWalkingPace) {
  PlaceOnGrass(-192.0f);
  const Band band = KeepPace(hw, 5.0f, 7.0f);
  EXPECT_GT(band.slowest, 4.3f);
  EXPECT_LT(band.fastest, 8.5f);
}

// A player aiming at 6 km/h keeps every car between 5 and 8.
TEST_P(TestDrivePedals, AimingAtWalkingPaceStaysBetween5And8) {
  PlaceOnGrass(-192.0f);
  const Band band = KeepPace(hw, 5.8f, 6.4f);
  EXPECT_GT(band.slowest, 5.0f);
  EXPECT_LT(band.fastest, 8.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryCar, TestDrivePedals, ::testing::Range(0, kCars));

}  // namespace
