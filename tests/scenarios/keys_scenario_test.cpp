// Keys and a controller on the on-screen controls, played as a desktop player would: in the
// test drive and in the first starter level the keys hold the pedals and tap reverse, exactly
// as a thumb on them would, and never where a thumb could not reach.
#include <gtest/gtest.h>

#include <string>

#include "level_player.h"

namespace {

using drivetest::Car;
using engine::InputEvent;
using engine::KeyCode;
using engine::testing::FindWidget;

// What every scene's keys are checked against: the pedals as the player sees them, the input
// system's commands, the car's speed.
struct Keys {
  engine::testing::HeadlessWorld& hw;

  void Down(KeyCode k) { hw.input().KeyDown(k); }
  void Up(KeyCode k) { hw.input().KeyUp(k); }
  void Tap(KeyCode k) {
    Down(k);
    hw.Step();
    Up(k);
    hw.Step();
  }
  vehicle::Pedal* pedal(const char* name) {
    auto e = FindWidget(hw, name);
    return e && e->object ? e->object->GetComponent<vehicle::Pedal>() : nullptr;
  }
  bool Pressing(const char* name) {
    vehicle::Pedal* p = pedal(name);
    return p && p->pressing();
  }
  driving::InputSystem* input() { return hw.world().FindObjectOfType<driving::InputSystem>(); }
  bool ShowsText(const std::string& text) {
    for (const std::string& t : engine::testing::VisibleTexts(hw))
      if (t == text) return true;
    return false;
  }
};

// Holds W for `seconds`; the car's forward speed (km/h, negative backwards) at the end.
float HoldW(Keys& k, vehicle::CarController& car, double seconds) {
  k.Down(KeyCode::W);
  k.hw.StepSeconds(seconds);
  return car.forwardSpeed();
}

// The drive every scene gets: W drives and lets go, S brakes, R reverses and W then backs up.
void DriveWithKeys(Keys& k, vehicle::CarController& car) {
  ASSERT_LT(car.speed(), 0.5f);
  const float after = HoldW(k, car, 2.0);
  EXPECT_GT(after, 5.0f) << "W drives forward, km/h";
  EXPECT_TRUE(k.Pressing("GasPedal")) << "the gas shows held";
  EXPECT_EQ(k.input()->motor(), 1.0f);
  k.Up(KeyCode::W);
  k.hw.Step(2);
  EXPECT_FALSE(k.Pressing("GasPedal"));
  EXPECT_EQ(k.input()->motor(), 0.0f) << "the gas is off";
  const float letGo = car.forwardSpeed();
  k.hw.StepSeconds(0.5);
  EXPECT_LE(car.forwardSpeed(), letGo + 0.05f) << "no longer speeding up";

  // Up to speed again, then S: the car stops well before it would coast to a stop.
  HoldW(k, car, 1.0);
  k.Up(KeyCode::W);
  k.Down(KeyCode::S);
  k.hw.Step(2);
  EXPECT_TRUE(k.Pressing("BrakePedal"));
  EXPECT_TRUE(k.input()->handBrakeOn());
  k.hw.StepSeconds(2.5);
  EXPECT_LT(car.speed(), 1.0f) << "S brakes to a stop";
  k.Up(KeyCode::S);
  k.hw.Step(2);
  EXPECT_FALSE(k.Pressing("BrakePedal"));
  EXPECT_FALSE(k.input()->handBrakeOn());

  // R: the switch shows R and W backs the car up; R again: D and forward.
  ASSERT_TRUE(k.ShowsText("D"));
  k.Tap(KeyCode::R);
  EXPECT_TRUE(k.input()->isReversing());
  EXPECT_TRUE(k.ShowsText("R"));
  EXPECT_FALSE(k.ShowsText("D"));
  EXPECT_LT(HoldW(k, car, 2.0), -2.0f) << "W in reverse backs up";
  k.Up(KeyCode::W);
  k.Down(KeyCode::Space);  // the other brake key
  k.hw.StepSeconds(2.5);
  EXPECT_LT(car.speed(), 1.0f);
  k.Up(KeyCode::Space);
  k.Tap(KeyCode::R);
  EXPECT_FALSE(k.input()->isReversing());
  EXPECT_TRUE(k.ShowsText("D"));
}

// A finger and a key on the gas at once: lifting either leaves it held.
void ShareTheGas(Keys& k, drivetest::Driver& d) {
  for (bool keyFirstUp : {true, false}) {
    SCOPED_TRACE(keyFirstUp ? "key lifted first" : "finger lifted first");
    ASSERT_TRUE(d.Hold("GasPedal"));
    d.Step();
    k.Down(KeyCode::UpArrow);
    d.Step();
    if (keyFirstUp) k.Up(KeyCode::UpArrow);
    else d.Lift();
    d.Step();
    d.Step();
    EXPECT_TRUE(k.Pressing("GasPedal"));
    EXPECT_EQ(k.input()->motor(), 1.0f) << "still on the gas";
    if (keyFirstUp) d.Lift();
    else k.Up(KeyCode::UpArrow);
    d.Step();
    d.Step();
    EXPECT_FALSE(k.Pressing("GasPedal"));
    EXPECT_EQ(k.input()->motor(), 0.0f);
  }
}

// ---------------------------------------------------------------------------------------------
// The test drive

class TestDriveKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    state::SaveData::Instance = state::SaveData{};
    scenes::RegisterAll(hw.world());
    ASSERT_TRUE(hw.world().LoadSceneNow(scenes::kTestDriveScene));
    hw.Step(2);
    ASSERT_NE(Car(hw), nullptr);
    // The fade-in is over (keys under it press nothing, as fingers do not).
    hw.StepSeconds(1.5);
  }
  void TearDown() override { state::SaveData::Instance = state::SaveData{}; }
  engine::testing::HeadlessWorld hw;
  Keys k{hw};
};

TEST_F(TestDriveKeys, WDrivesSBrakesAndRReverses) { DriveWithKeys(k, *Car(hw)); }

TEST_F(TestDriveKeys, AFingerAndAKeyShareTheGas) {
  drivetest::Driver d(hw);
  ShareTheGas(k, d);
}

TEST_F(TestDriveKeys, AControllersTriggersDriveAndBrake) {
  vehicle::CarController& car = *Car(hw);
  hw.input().Axis(engine::ControllerAxis::RightTrigger, 1.0f);
  hw.StepSeconds(2.0);
  EXPECT_TRUE(k.Pressing("GasPedal"));
  EXPECT_GT(car.forwardSpeed(), 5.0f);
  hw.input().Axis(engine::ControllerAxis::RightTrigger, 0.0f);
  hw.input().Axis(engine::ControllerAxis::LeftTrigger, 1.0f);
  hw.StepSeconds(2.5);
  EXPECT_FALSE(k.Pressing("GasPedal"));
  EXPECT_TRUE(k.Pressing("BrakePedal"));
  EXPECT_LT(car.speed(), 1.0f);
  hw.input().Axis(engine::ControllerAxis::LeftTrigger, 0.0f);
  // Y taps reverse.
  hw.input().Push({InputEvent::Type::ControllerButtonDown, static_cast<int>(engine::ControllerButton::Y)});
  hw.Step();
  hw.input().Push({InputEvent::Type::ControllerButtonUp, static_cast<int>(engine::ControllerButton::Y)});
  hw.Step();
  EXPECT_TRUE(k.input()->isReversing());
  EXPECT_TRUE(k.ShowsText("R"));
}

TEST_F(TestDriveKeys, HHoldsTheHornAndCSwitchesTheView) {
  auto hornPlaying = [&] {
    auto* horn = hw.world().FindObjectOfType<vehicle::Horn>();
    return horn && horn->source && horn->source->isPlaying();
  };
  k.Down(KeyCode::H);
  hw.Step(3);
  EXPECT_TRUE(hornPlaying());
  k.Up(KeyCode::H);
  hw.Step(3);
  EXPECT_FALSE(hornPlaying());

  auto* rig = hw.world().FindObjectOfType<vehicle::CarCamera>();
  ASSERT_TRUE(rig);
  ASSERT_EQ(rig->view(), vehicle::CarCamera::View::Chase);
  k.Tap(KeyCode::C);
  EXPECT_EQ(rig->view(), vehicle::CarCamera::View::Top) << "the view from above";
  k.Tap(KeyCode::C);
  EXPECT_EQ(rig->view(), vehicle::CarCamera::View::Chase);
}

// ---------------------------------------------------------------------------------------------
// Starter level 1

class LevelKeys : public levelscenario::LevelScenario {
 protected:
  Keys k{hw};
};

TEST_F(LevelKeys, KeysDriveOnlyOnceTheEngineRuns) {
  Open(0, 0);
  ASSERT_TRUE(WaitFor([&] { return Shows("EngineStartButton"); }, 7.0));
  // Before the engine start there are no pedals to press.
  k.Down(KeyCode::W);
  StepSeconds(1.0);
  EXPECT_LT(controller()->speed(), 0.5f);
  k.Up(KeyCode::W);
  Step();
  ASSERT_TRUE(Tap("EngineStartButton"));
  ASSERT_TRUE(WaitFor([&] { return Shows("GasPedal"); }, 1.5));
  DriveWithKeys(k, *controller());
  ShareTheGas(k, d);
}

TEST_F(LevelKeys, UnderAFullScreenAdOrThePausePanelAKeyDoesNothing) {
  Open(0, 0);
  auto& ads = *monetisation::AdsManager::Instance;
  for (const std::string* unit : {&ads.interstitialHighAdId, &ads.interstitialMediumAdId, &ads.interstitialAdID})
    net->QueueLoad(*unit, ads::LoadOutcome::Fill());
  ASSERT_TRUE(StartEngine());
  StepSeconds(1.0);

  ads.ShowInterstitialAd();
  ASSERT_TRUE(WaitFor([&] { return !net->shows().empty(); }, 1.5)) << "the ad shows";
  k.Down(KeyCode::W);
  StepSeconds(1.0);
  EXPECT_FALSE(k.Pressing("GasPedal"));
  EXPECT_EQ(k.input()->motor(), 0.0f);
  EXPECT_LT(controller()->speed(), 0.5f);
  // Closed while W is still down: that press belonged to the ad, as a finger's would.
  ASSERT_TRUE(net->Close());
  StepSeconds(2.0);
  EXPECT_FALSE(k.Pressing("GasPedal"));
  EXPECT_LT(controller()->speed(), 0.5f);
  k.Up(KeyCode::W);
  Step();
  k.Down(KeyCode::W);
  StepSeconds(1.0);
  EXPECT_TRUE(k.Pressing("GasPedal")) << "a fresh press drives";
  EXPECT_GT(controller()->speed(), 1.0f);

  // The pause panel covers the pedals: the held gas lets go and W presses nothing there.
  ASSERT_TRUE(Tap("PauseButton"));
  ASSERT_TRUE(Shows("ResumeButton"));
  Step(2);  // the panel is laid out over the pedals
  EXPECT_FALSE(k.Pressing("GasPedal"));
  EXPECT_EQ(k.input()->motor(), 0.0f);
  k.Up(KeyCode::W);
  Step();
  k.Down(KeyCode::W);
  StepSeconds(0.5);
  EXPECT_FALSE(k.Pressing("GasPedal"));
  EXPECT_EQ(k.input()->motor(), 0.0f);
  k.Up(KeyCode::W);
  Step();
}

}  // namespace
