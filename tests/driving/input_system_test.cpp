// The input system as the on-screen controls and the keyboard drive it: what reaches the car,
// the turn-button ramp, reverse with its push and indicators, the engine's pitch, and a drive
// that ends in the same place at 30 and 120 frames per second.
#include <gtest/gtest.h>

#include "DrivingFixture.h"
#include "audio/GameSounds.h"

namespace {

using drivingtest::DrivingTest;
using drivingtest::RigOptions;
using engine::KeyCode;
using engine::Vector3;

TEST_F(DrivingTest, TurnButtonRampsAtFivePerSecondAndSnapsBackOnRelease) {
  Open();
  rig.input->TurnRightPointerDown();
  // 6 frames of 1/60 s: 0.5 of full lock, passed to the car as is.
  hw->Step(6);
  EXPECT_NEAR(rig.input->steer(), 0.5f, 1e-4f);
  EXPECT_NEAR(car()->steerInput(), 0.5f, 1e-4f);
  hw->Step(6);
  EXPECT_NEAR(rig.input->steer(), 1.0f, 1e-4f) << "full lock after 0.2 s";
  hw->Step(3);
  EXPECT_LE(rig.input->steer(), 1.0f + 5.0f / 60.0f) << "at most one step past full lock";
  EXPECT_EQ(car()->steerInput(), 1.0f) << "the car never gets more than full lock";
  rig.input->TurnRightPointerUp();
  hw->Step();
  EXPECT_EQ(rig.input->steer(), 0.0f);
  EXPECT_EQ(car()->steerInput(), 0.0f);
}

TEST_F(DrivingTest, RightWhileLeftIsHeldSwitchesAtOnce) {
  Open();
  rig.input->TurnLeftPointerDown();
  hw->Step(6);
  EXPECT_NEAR(rig.input->steer(), -0.5f, 1e-4f);
  rig.input->TurnRightPointerDown();
  EXPECT_FALSE(rig.input->left);
  hw->Step();
  EXPECT_NEAR(rig.input->steer(), -0.5f + 5.0f / 60.0f, 1e-4f) << "the ramp turns round in the next frame";
  rig.input->TurnLeftPointerUp();  // lifting the left thumb afterwards changes nothing
  hw->Step(11);
  EXPECT_NEAR(rig.input->steer(), 0.5f, 1e-4f);
  EXPECT_TRUE(rig.input->right);
}

TEST_F(DrivingTest, ThrottleReleaseZeroesOnlyOnMobile) {
  struct Case {
    driving::InputType type;
    float afterRelease;
  };
  for (Case c : {Case{driving::InputType::Mobile, 0.0f}, Case{driving::InputType::Keyboard, 1.0f}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Open({.type = c.type});
    rig.input->Throttle();
    rig.input->ThrottleRelease();
    EXPECT_EQ(rig.input->motor(), c.afterRelease);
  }
}

TEST_F(DrivingTest, ThrottleInReverseGivesMinusOneAndTheBackwardPush) {
  // Twin runs: the same car in reverse with the throttle held, once published in the Getter
  // (the push applies) and once not. The push builds up to 2 m/s² backwards over
  // kReversePushRise, so after t seconds held it has added 2·t²/(2·rise) m/s, at any frame rate.
  for (double fps : {30.0, 60.0, 120.0}) {
    SCOPED_TRACE(fps);
    float speeds[2] = {};
    for (bool published : {true, false}) {
      Open({.publishCar = published}, 1.0 / fps);
      rig.input->ToggleReversing();
      rig.input->Throttle();
      EXPECT_EQ(rig.input->motor(), -1.0f);
      hw->Step();
      EXPECT_EQ(car()->motorInput(), -1.0f) << "passed to the car unchanged";
      hw->StepSeconds(0.5);
      speeds[published ? 0 : 1] = along();
    }
    EXPECT_LT(speeds[1], -0.5f) << "the engine alone drives it backwards";
    const float held = 0.5f + static_cast<float>(1.0 / fps);  // the first frame pushes too
    const float pushed = driving::InputSystem::kReversePush * held * held / (2.0f * driving::InputSystem::kReversePushRise);
    EXPECT_NEAR(speeds[0] - speeds[1], -pushed, 0.01f);
  }
}

TEST_F(DrivingTest, WithBothSchemeFlagsOffTheCarGetsNothing) {
  struct Case {
    bool wheel, buttons;
    bool reaches;
  };
  const Case cases[] = {{false, false, false}, {true, true, false}, {false, true, true}, {true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "wheel " << c.wheel << " buttons " << c.buttons);
    Open({.wheelScheme = c.wheel, .buttonScheme = c.buttons});
    rig.input->Throttle();
    rig.input->TurnRightPointerDown();
    hw->StepSeconds(0.5);
    EXPECT_EQ(car()->motorInput() == 1.0f, c.reaches);
    EXPECT_EQ(glm::length(body()->velocity()) > 0.5f, c.reaches);
  }
}

TEST_F(DrivingTest, EnginePitchClimbsToItsTopInAboutAFifthOfASecondAndFallsBack) {
  for (double fps : {30.0, 60.0, 120.0}) {
    SCOPED_TRACE(fps);
    Open({}, 1.0 / fps);
    engine::AudioSource* engineSound = car()->engineSound.get();
    ASSERT_NE(engineSound, nullptr);
    EXPECT_FLOAT_EQ(engineSound->pitch(), driving::InputSystem::kIdlePitch);
    rig.input->Throttle();
    double start = hw->world().time().time, reached = -1;
    for (int i = 0; i < 200 && reached < 0; ++i) {
      hw->Step();
      EXPECT_LE(engineSound->pitch(), driving::InputSystem::kTopPitch);
      if (engineSound->pitch() >= driving::InputSystem::kTopPitch) reached = hw->world().time().time - start;
    }
    EXPECT_NEAR(reached, 0.1925, 1.0 / fps + 1e-6);
    rig.input->ThrottleRelease();
    hw->StepSeconds(0.4);
    EXPECT_FLOAT_EQ(engineSound->pitch(), driving::InputSystem::kIdlePitch) << "never below the idle pitch";
  }
}

TEST_F(DrivingTest, ReverseToggleSwitchesIndicatorsLightsAndPlaysTheGearOnlyWithSound) {
  for (int sound : {1, 0}) {
    SCOPED_TRACE(sound);
    Open();
    audio::CreateGameSoundManager(hw->world());
    hw->Step();
    hw->audio().ClearRecords();
    state::SaveData::Instance.sound = sound;
    rig.input->ToggleReversing();
    EXPECT_TRUE(rig.input->isReversing());
    EXPECT_TRUE(rig.reverseOn->activeSelf());
    EXPECT_FALSE(rig.reverseOff->activeSelf());
    for (const auto& l : car()->reverseLights) EXPECT_TRUE(l->activeSelf());
    rig.input->ToggleReversing();
    EXPECT_FALSE(rig.reverseOn->activeSelf());
    EXPECT_TRUE(rig.reverseOff->activeSelf());
    for (const auto& l : car()->reverseLights) EXPECT_FALSE(l->activeSelf());
    int gears = 0;
    for (const auto& r : hw->audio().records()) gears += r.clip == "Sounds/gear" && r.kind == engine::AudioRecord::Kind::Play;
    EXPECT_EQ(gears, sound == 1 ? 2 : 0);
  }
}

TEST_F(DrivingTest, BrakeSwitchesTheBrakeLightsAndHoldsTheCar) {
  Open();
  rig.input->Throttle();
  hw->StepSeconds(1.0);
  ASSERT_GT(along(), 1.0f);
  rig.input->Brake(true);
  EXPECT_TRUE(rig.input->handBrakeOn());
  for (const auto& l : car()->brakeLights) EXPECT_TRUE(l->activeSelf());
  rig.input->ThrottleRelease();
  hw->StepSeconds(2.0);
  EXPECT_LT(std::fabs(along()), 0.3f);
  rig.input->Brake(false);
  for (const auto& l : car()->brakeLights) EXPECT_FALSE(l->activeSelf());
}

TEST_F(DrivingTest, KeyboardDrivesRevesesHonksAndSwitchesCamera) {
  Open({.type = driving::InputType::Keyboard});
  rig.input->reverseImage = hw->world().CreateGameObject("ReverseImage")->AddComponent<engine::Image>();
  hw->input().KeyDown(KeyCode::W);
  hw->StepSeconds(0.5);
  EXPECT_EQ(rig.input->motor(), 1.0f);
  EXPECT_GT(along(), 0.5f);
  hw->input().KeyUp(KeyCode::W);
  hw->StepSeconds(0.4);  // the key axis eases back to 0 at 3 a second
  EXPECT_EQ(rig.input->motor(), 0.0f);
  hw->input().KeyDown(KeyCode::Space);
  hw->Step();
  EXPECT_TRUE(rig.input->handBrakeOn());
  hw->input().KeyUp(KeyCode::Space);
  hw->input().KeyDown(KeyCode::R);
  hw->Step();
  EXPECT_TRUE(rig.input->isReversing());
  EXPECT_TRUE(rig.reverseOn->activeSelf()) << "with reverseImage set the indicators follow the key";
  for (const auto& l : car()->reverseLights) EXPECT_FALSE(l->activeSelf()) << "the key leaves the lights alone";
  hw->input().KeyUp(KeyCode::R);
  hw->input().KeyDown(KeyCode::H);
  hw->Step();
  EXPECT_TRUE(rig.horn->source->isPlaying());
  hw->input().KeyUp(KeyCode::H);
  hw->Step();
  EXPECT_FALSE(rig.horn->source->isPlaying());
  hw->input().KeyDown(KeyCode::C);
  hw->Step();
  EXPECT_EQ(rig.cameras->current, 1);
}

// Keyboard and stick steering in the on-screen schemes: added to the wheel (clamped), and what
// the button scheme steers with while no turn button is held.
TEST_F(DrivingTest, HorizontalAxisSteersInBothSchemes) {
  struct Case {
    const char* name;
    bool wheelScheme;
    float stick;      // left stick x
    bool rightHeld;   // turn-right button
    float expected;   // what the car steers with
  };
  const Case cases[] = {
      {"buttons, no stick", false, 0.0f, false, 0.0f},
      {"buttons, stick", false, -0.6f, false, -0.6f},
      {"buttons, button wins", false, -0.6f, true, 1.0f},
      {"wheel, no stick", true, 0.0f, false, 0.0f},
      {"wheel, stick", true, 0.7f, false, 0.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open({.wheelScheme = c.wheelScheme, .buttonScheme = !c.wheelScheme});
    auto* canvas = hw->world().CreateGameObject("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* wheelObject = hw->world().CreateGameObject("Wheel", &canvas->transform());
    wheelObject->AddComponent<engine::RectTransform>();
    rig.input->steeringWheel = wheelObject->AddComponent<vehicle::SteeringWheel>();
    hw->input().Axis(engine::ControllerAxis::LeftX, c.stick);
    if (c.rightHeld) rig.input->TurnRightPointerDown();
    hw->StepSeconds(0.5);
    EXPECT_NEAR(car()->steerInput(), c.expected, 1e-4f);
  }
}

TEST_F(DrivingTest, ArrowKeysSteerTheWheelSchemeToFullLockAtMost) {
  Open({.wheelScheme = true, .buttonScheme = false});
  hw->input().KeyDown(KeyCode::RightArrow);
  hw->StepSeconds(1.0);
  EXPECT_FLOAT_EQ(car()->steerInput(), 1.0f);
  hw->input().KeyUp(KeyCode::RightArrow);
  hw->input().KeyDown(KeyCode::A);
  hw->StepSeconds(1.0);
  EXPECT_FLOAT_EQ(car()->steerInput(), -1.0f);
}

// The same drive (forward, optionally with a turn, then reverse with its push) at two frame rates
// ends in the same place. Each command falls on a frame of both rates, but the input system hands
// it to the car in the next frame's Update, after that frame's physics steps: at 30 fps two steps
// run on the old inputs, at 120 fps one. So the whole drive runs one step later at 30 fps, which
// changes nothing once the car has come to rest. What is left comes from the turn ramp and the
// reverse push, both stepped per frame; the car itself follows its inputs per physics step.
TEST_F(DrivingTest, SameDriveAtThirtyAndOneTwentyFramesPerSecond) {
  struct Case {
    bool turnAndPush;
    float within;  // metres
  };
  for (const Case& c : {Case{false, 1e-4f}, Case{true, 0.03f}}) {
    SCOPED_TRACE(c.turnAndPush);
    auto drive = [&](double fps) {
      Open({.publishCar = c.turnAndPush}, 1.0 / fps);  // the reverse push needs the published car
      double t = 31.0 / 30.0;
      auto until = [&](double seconds) {
        t += seconds;
        while (hw->world().time().time < t - 1e-6) hw->Step();
      };
      until(0.0);
      const Vector3 start = rig.car->transform().position();
      rig.input->Throttle();
      until(1.0);
      if (c.turnAndPush) rig.input->TurnRightPointerDown();
      until(0.4);
      rig.input->TurnRightPointerUp();
      until(0.6);
      // Reverse with the throttle held: it brakes the car, then drives it backwards.
      rig.input->ToggleReversing();
      rig.input->Throttle();
      until(2.4);
      rig.input->ThrottleRelease();
      rig.input->Brake(true);
      until(1.8);
      EXPECT_LT(car()->speed(), 0.01f) << "stopped";
      return rig.car->transform().position() - start;
    };
    const Vector3 slow = drive(30), fast = drive(120);
    EXPECT_GT(glm::length(slow), 0.5f) << "the drive went somewhere";
    EXPECT_LT(glm::length(slow - fast), c.within) << slow.x << "," << slow.z << " vs " << fast.x << "," << fast.z;
  }
}

TEST_F(DrivingTest, NoCarMeansNoMovesAndTheToggleChangesOnlyTheFields) {
  engine::testing::HeadlessWorld world;
  engine::GameObject* on = nullptr;
  engine::GameObject* off = nullptr;
  world.world().RegisterScene({"Empty", 0, [&](engine::World& w) {
                                 auto* in = w.CreateGameObject("InputSystem")->AddComponent<driving::InputSystem>();
                                 in->btnControl = true;
                                 on = w.CreateGameObject("ReverseOn");
                                 off = w.CreateGameObject("ReverseOff");
                                 on->SetActive(false);
                                 in->reverseOnSprite = on;
                                 in->reverseOffSprite = off;
                                 audio::CreateGameSoundManager(w);
                               }});
  ASSERT_TRUE(world.world().LoadSceneNow("Empty"));
  world.Step(3);
  world.audio().ClearRecords();
  state::SaveData::Instance.sound = 1;
  auto* in = world.world().FindObjectOfType<driving::InputSystem>();
  EXPECT_EQ(in->car(), nullptr);
  in->ToggleReversing();
  in->Brake(true);
  in->Throttle();
  world.Step(3);
  EXPECT_TRUE(in->isReversing());
  EXPECT_EQ(in->motor(), -1.0f);
  EXPECT_TRUE(on->activeSelf()) << "the indicators follow the toggle";
  EXPECT_FALSE(off->activeSelf());
  for (const auto& r : world.audio().records())
    EXPECT_NE(r.clip, "Sounds/gear") << "no gear to change, no gear sound";
}

TEST_F(DrivingTest, StartUpForcesMobileWithAutoSwitchAndTakesTheFirstCar) {
  engine::testing::HeadlessWorld world;
  world.world().RegisterScene({"Two", 0, [](engine::World& w) {
                                 drivingtest::Rig r = drivingtest::BuildRig(w, {.type = driving::InputType::Keyboard});
                                 r.input->autoSwitch = true;
                                 // A second car later in the scene is an obstacle, not the player's.
                                 scenes::cars::LoadCar("Cars/Car", 2, {8, 0, 0}, engine::IdentityRotation());
                               }});
  ASSERT_TRUE(world.world().LoadSceneNow("Two"));
  auto* in = world.world().FindObjectOfType<driving::InputSystem>();
  world.Step();
  EXPECT_EQ(in->controllType, driving::InputType::Mobile);
  world.Step();
  ASSERT_NE(in->car(), nullptr);
  EXPECT_EQ(in->car()->gameObject()->name(), "Pebble");
}

TEST(Getter, PublishesWhenEmptyOrStale) {
  engine::testing::HeadlessWorld hw;
  driving::Getter* first = nullptr;
  hw.world().RegisterScene({"A", 0, [&](engine::World& w) {
                              first = w.CreateGameObject("G1")->AddComponent<driving::Getter>();
                              w.CreateGameObject("G2")->AddComponent<driving::Getter>();
                            }});
  driving::Getter* next = nullptr;
  hw.world().RegisterScene({"B", 1, [&](engine::World& w) {
                              next = w.CreateGameObject("G3")->AddComponent<driving::Getter>();
                            }});
  ASSERT_TRUE(hw.world().LoadSceneNow("A"));
  EXPECT_EQ(driving::Getter::instance.get(), first) << "a second holder leaves the first alone";
  ASSERT_TRUE(hw.world().LoadScene("B"));
  hw.Step();
  EXPECT_EQ(driving::Getter::instance.get(), next) << "the holder of an unloaded scene is replaced";
}

TEST(ChnageControlType, CyclesThreePicturesFromModeZero) {
  engine::testing::HeadlessWorld hw;
  auto* g = hw.world().CreateGameObject("Icon");
  auto* image = g->AddComponent<engine::Image>();
  auto* c = g->AddComponent<driving::ChnageControlType>();
  c->image = image;
  c->Btn = engine::MakeSprite(engine::SpriteShape::ArrowLeft, 8);
  c->Steer = engine::MakeSprite(engine::SpriteShape::SteeringWheel, 8);
  c->gyro = engine::MakeSprite(engine::SpriteShape::Circle, 8);
  hw.Step();
  EXPECT_EQ(image->sprite, nullptr) << "nothing changes before the first press";
  const engine::SpritePtr expected[] = {c->Steer, c->gyro, c->Btn, c->Steer};
  for (const auto& e : expected) {
    ASSERT_TRUE(c->CallOperation("ChangeMode"));
    EXPECT_EQ(image->sprite, e);
  }
  EXPECT_EQ(c->mode(), 1);
}

}  // namespace
