// How the pedals of the test drive feel, for every car of the garage, played by touches only:
// a tap creeps, a held pedal reaches the top speed, reverse keeps to its limit, and a player
// tapping the gas can hold walking pace. The car is only placed (on the open grass outside the
// lot, where it has room) before the fingers take over.
#include <gtest/gtest.h>

#include <algorithm>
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

// A player keeping walking pace: the gas held while slower than 5 km/h and lifted once faster
// than 7, reacting a fifth of a second late. The gentle start keeps the car near walking pace.
TEST_P(TestDrivePedals, TappingTheGasHoldsWalkingPace) {
  PlaceOnGrass(-192.0f);
  Driver d(hw);
  std::vector<float> seen(12, 0.0f);  // what the player sees lags by this many frames
  float slowest = 100, fastest = 0;
  for (int i = 0; i < 12 * 60; ++i) {
    float& late = seen[static_cast<size_t>(i) % seen.size()];
    if (late < 5.0f) d.Hold("GasPedal");
    else if (late > 7.0f) d.Lift();
    late = along();
    d.Step();
    if (i >= 4 * 60) {
      slowest = std::min(slowest, along());
      fastest = std::max(fastest, along());
    }
  }
  EXPECT_GT(slowest, 3.5f);
  EXPECT_LT(fastest, 11.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryCar, TestDrivePedals, ::testing::Range(0, kCars));

}  // namespace
