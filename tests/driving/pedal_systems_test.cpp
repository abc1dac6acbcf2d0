// The pedal pushes: held on screen (touches through the event system), by gear, with the speed
// limits, and never in neutral.
#include <gtest/gtest.h>

#include <algorithm>

#include "DrivingFixture.h"
#include "platform/engine/ui/UiTesting.h"

namespace {

using drivingtest::DrivingTest;

class PedalTest : public DrivingTest {
 protected:
  /// A canvas with a gas pedal, a brake pedal and a gear selector, and the two pedal systems.
  void AddPedals() {
    engine::World& w = hw->world();
    auto* canvas = w.CreateGameObject("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto widget = [&](const char* name, engine::Vector2 at) {
      auto* g = w.CreateGameObject(name, &canvas->transform());
      g->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, at, {200, 300});
      g->AddComponent<engine::Image>();
      return g;
    };
    gas = widget("Gas", {500, 0})->AddComponent<vehicle::Pedal>();
    brake = widget("Brake", {200, 0})->AddComponent<vehicle::Pedal>();
    gear = widget("Gear", {-200, 0})->AddComponent<vehicle::GearSelector>();
    auto* systems = w.CreateGameObject("Pedals");
    auto* g = systems->AddComponent<driving::GasSystem>();
    g->raceBtn = gas;
    g->Gear = gear;
    auto* b = systems->AddComponent<driving::BreakSystem>();
    b->breakBtn = brake;
    b->Gear = gear;
    hw->Step();
  }
  void HoldFor(const char* pedal, double seconds) {
    auto e = engine::testing::FindWidget(*hw, pedal);
    ASSERT_TRUE(e);
    hw->input().TouchDown(1, e->centre());
    hw->StepSeconds(seconds);
    hw->input().TouchUp(1, e->centre());
    hw->Step();
  }
  vehicle::Pedal* gas = nullptr;
  vehicle::Pedal* brake = nullptr;
  vehicle::GearSelector* gear = nullptr;
};

TEST_F(PedalTest, PushByPedalAndGear) {
  struct Case {
    const char* pedal;
    int gear;
    float speedSign;  // +1 forwards, −1 backwards, 0 stays
  };
  // The brake held from rest stays at rest in every gear: it only ever brakes.
  const Case cases[] = {{"Gas", 0, +1}, {"Gas", 2, -1}, {"Gas", 1, 0},
                        {"Brake", 0, 0}, {"Brake", 2, 0}, {"Brake", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pedal << " in gear " << c.gear);
    // No scheme: the input system gives the car nothing, so only the pedals move it.
    Open({.buttonScheme = false});
    AddPedals();
    ASSERT_TRUE(gear->SetGear(c.gear));
    HoldFor(c.pedal, 0.3);
    if (c.speedSign == 0) {
      EXPECT_LT(std::fabs(along()), 0.05f) << "neutral never pushes, the brake never drives";
    } else {
      // 10 m/s² for 0.3 s less what the tyres take: well over 1 m/s.
      EXPECT_GT(along() * c.speedSign, 1.0f);
    }
  }
}

// Rolling in the gear's direction, the brake pushes against the motion down to a standstill
// and the car then stays there, however long the pedal is held.
TEST_F(PedalTest, BrakeStopsTheCarAndNeverDrivesItBack) {
  struct Case {
    int gear;
    const char* gas;  // the pedal that gets it rolling in that gear
  };
  for (const Case& c : {Case{vehicle::GearSelector::kDrive, "Gas"}, Case{vehicle::GearSelector::kReverse, "Gas"}}) {
    SCOPED_TRACE(c.gear);
    Open({.buttonScheme = false});
    AddPedals();
    ASSERT_TRUE(gear->SetGear(c.gear));
    HoldFor(c.gas, 0.6);
    const float sign = c.gear == vehicle::GearSelector::kDrive ? 1.0f : -1.0f;
    ASSERT_GT(along() * sign, 2.0f);
    auto e = engine::testing::FindWidget(*hw, "Brake");
    ASSERT_TRUE(e);
    hw->input().TouchDown(1, e->centre());
    float lowest = 100.0f;
    for (int i = 0; i < 4 * 60; ++i) {
      hw->Step();
      lowest = std::min(lowest, along() * sign);
    }
    EXPECT_LT(std::fabs(along()), 0.05f) << "stopped";
    EXPECT_GT(lowest, -0.05f) << "never driven the other way";
    hw->input().TouchUp(1, e->centre());
  }
}

TEST_F(PedalTest, ReverseStopsPushingTenBelowTopSpeed) {
  Open({.buttonScheme = false});
  AddPedals();
  gear->SetGear(vehicle::GearSelector::kReverse);
  HoldFor("Gas", 6.0);
  const float top = car()->topSpeed();
  EXPECT_LT(car()->speed(), top - 10.0f + 1.5f) << "pushes stop once the speed reaches the limit";
  EXPECT_GT(car()->speed(), top - 10.0f - 3.0f);
}

TEST_F(PedalTest, ReleasedPedalDoesNothing) {
  Open({.buttonScheme = false});
  AddPedals();
  hw->StepSeconds(0.5);
  EXPECT_FALSE(gas->pressing());
  EXPECT_LT(std::fabs(along()), 0.05f);
}

}  // namespace
