// A player's first start through the garage, played by taps on what the last frame drew: the
// splash, the menu, consent, the garage (car 0 owned, the next one for sale, too dear), a paint
// by video, SELECT, starter level 1 driven into the bay, the coins on the panel and on disk, the
// menu again, a rim for coins; then a second start on the same data directory.
#include <gtest/gtest.h>

#include <cmath>

#include "garage/Garage.h"
#include "platform/fade/Fader.h"
#include "scenarios/level_player.h"

namespace {

using state::SaveData;

class GarageScenario : public levelscenario::LevelScenario {
 protected:
  /// Starts the game as the app does with no --scene and plays on to the menu's first frames.
  void Boot() {
    // After a restart the world is a new one: the scripted network goes into it again.
    hw.services().memoryMB = 4096;
    net = ads::SimulatedAdNetwork::Install(hw.world(), ads::NetworkConfig::Scripted());
    scenes::RegisterAll(hw.world());
    hw.world().LoadSceneNow(scenes::DefaultScene());
    ASSERT_TRUE(WaitFor([&] { return engine::SceneManager::GetActiveSceneName() == "MainMenu"; }, 12.0));
    Step(3);
  }
  std::string Scene() const { return engine::SceneManager::GetActiveSceneName(); }
  garage::GarageManager& g() { return *garage::GarageManager::Instance; }
  /// The text drawn by the named button's label.
  std::string LabelOf(const engine::Ref<engine::GameObject>& button) {
    auto* text = button->transform().GetChild(0)->gameObject()->GetComponent<engine::Text>();
    return text ? text->text : "";
  }
  levelplay::CarCustomization* CarLook() { return car() ? car()->GetComponent<levelplay::CarCustomization>() : nullptr; }
  /// Which way the car on show faces, degrees about the vertical.
  float Heading() {
    const engine::Vector3 f = g().Vehciles[static_cast<size_t>(g().currentCar)].Vehicles->transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }
  garage::CameraMove& Orbit() { return *g().MainCam->GetComponent<garage::CameraMove>(); }
  /// Which way the camera looks, degrees about the vertical.
  float CameraHeading() {
    const engine::Vector3 f = g().MainCam->transform().forward();
    return std::atan2(f.x, f.z) * 57.29578f;
  }
  /// How far the camera swung round the car while `act` ran, degrees (-180..180); the car on
  /// show must not turn meanwhile (one thing turns).
  float Orbited(const std::function<void()>& act) {
    const float before = CameraHeading(), car = Heading();
    act();
    EXPECT_NEAR(std::remainder(Heading() - car, 360.0f), 0.0f, 1e-3f) << "the car turned on the turntable";
    return std::remainder(CameraHeading() - before, 360.0f);
  }
  /// A finger drawn from `from` to `to` over `frames` frames, then lifted.
  void Swipe(engine::Vector2 from, engine::Vector2 to, int frames = 12) {
    hw.input().TouchDown(0, from);
    Step();
    for (int i = 1; i <= frames; ++i) {
      hw.input().TouchMove(0, from + (to - from) * (static_cast<float>(i) / static_cast<float>(frames)));
      Step();
    }
    hw.input().TouchUp(0, to);
    Step();
  }
  float Pitch() { return Orbit().pitch(); }
};

// The camera walks round the car by itself and a drag on the open showroom swings it round or
// tips it; the car stands still. A tap or a drag that begins on a button swings nothing.
TEST_F(GarageScenario, ADragOnTheShowroomOrbitsTheCameraAndOneOnAButtonDoesNot) {
  Boot();
  ASSERT_TRUE(Tap("AcceptBtn"));
  // Behind the home too, with no input: once it has gathered speed (half a second's time
  // constant), the orbit's own 0.05 degrees a frame.
  StepSeconds(3.0);
  EXPECT_NEAR(Orbited([&] { StepSeconds(2.0); }), 6.0f, 0.3f);
  ASSERT_TRUE(Tap("GarageBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("SelectBtn"); }, 3.5));
  EXPECT_TRUE(g().MainCam->activeSelf()) << "MenuCamera keeps the menu's camera: this is no garage scene";
  ASSERT_TRUE(g().MainCam->GetComponent<garage::MenuCamera>());
  EXPECT_FALSE(g().Vehciles[0].Vehicles->transform().parent()->gameObject()->GetComponent<garage::WheelRotator>())
      << "no turntable spin under the orbiting camera";
  EXPECT_NEAR(Orbited([&] { StepSeconds(2.0); }), 6.0f, 0.3f);

  const engine::ScreenState& screen = hw.world().screen();
  const engine::Vector2 middle{screen.width * 0.5f, screen.height * 0.55f};
  const float pitch = Pitch();
  // Each swipe flings the camera, which glides on and settles: wait for it between them.
  const float right = Orbited([&] {
    Swipe(middle, middle + engine::Vector2(screen.width * 0.1f, 0));
    StepSeconds(3.0);
  });
  const float left = Orbited([&] {
    Swipe(middle, middle - engine::Vector2(screen.width * 0.1f, 0));
    StepSeconds(3.0);
  });
  EXPECT_GT(std::fabs(right), 20.0f) << "a drag swings the camera well beyond its own walk";
  EXPECT_LT(right * left, 0.0f) << "the other way back";
  EXPECT_NEAR(Pitch(), pitch, 0.5f) << "a level drag leaves the camera's tilt";
  Swipe(middle + engine::Vector2(0, screen.height * 0.1f), middle - engine::Vector2(0, screen.height * 0.1f));
  StepSeconds(0.5);
  EXPECT_GT(Pitch(), pitch + 2.0f) << "a downward drag lifts the camera to look down on the car";
  EXPECT_LE(Pitch(), Orbit().rotationLimit.y);

  // On the buttons: a tap on NEXT shows the next car and swings nothing beyond the walk; a drag
  // from PAINT neither swings nor tips the camera.
  const float tilt = Pitch();
  const float tapped = Orbited([&] { ASSERT_TRUE(Tap("NextBtn")); });
  EXPECT_EQ(g().currentCar, 1);
  EXPECT_LT(std::fabs(tapped), 0.2f) << "two frames of the camera's own walk at most";
  const engine::Vector2 paint = engine::testing::FindWidget(hw, "PaintsBtn")->centre();
  const float fromButton = Orbited([&] { Swipe(paint, paint + engine::Vector2(screen.width * 0.3f, screen.height * 0.3f)); });
  EXPECT_LT(std::fabs(fromButton), 1.0f) << "the camera's own walk only";
  EXPECT_NEAR(Pitch(), tilt, 0.1f);
  EXPECT_EQ(TextOf("Heading"), "GARAGE") << "the drag off the button did not press it";
}

// The rims close-up holds still: the wheel framed, the hall unmoving behind it, whatever the
// main camera was doing; closing the picker gives the walk back to the main camera.
TEST_F(GarageScenario, TheRimsCloseUpIsSteady) {
  Boot();
  ASSERT_TRUE(Tap("AcceptBtn"));
  ASSERT_TRUE(Tap("GarageBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("RimsOpenBtn"); }, 3.5));
  ASSERT_TRUE(Tap("RimsOpenBtn"));
  Step(2);
  ASSERT_TRUE(g().RimCam->activeInHierarchy());
  ASSERT_FALSE(g().MainCam->activeInHierarchy());
  engine::Transform& cam = g().RimCam->transform();
  engine::GameObject& car = *g().Vehciles[0].Vehicles;
  engine::GameObject* hall = car.transform().parent()->parent()->gameObject();
  const engine::Vector3 at = cam.position(), carAt = car.transform().position();
  const engine::Quaternion looks = cam.rotation(), faces = car.transform().rotation(), hallFaces = hall->transform().rotation();
  // A drag over the car and a tap on a rim in between change nothing of the view.
  const engine::ScreenState& screen = hw.world().screen();
  const engine::Vector2 over{screen.width * 0.4f, screen.height * 0.6f};
  Swipe(over, over + engine::Vector2(screen.width * 0.2f, 0));
  ASSERT_TRUE(Tap("Rim2"));
  StepSeconds(3.0);
  EXPECT_LT(glm::length(cam.position() - at), 1e-4f);
  EXPECT_GT(std::fabs(glm::dot(cam.rotation(), looks)), 0.99999f) << "the close-up turned";
  EXPECT_LT(glm::length(car.transform().position() - carAt), 1e-4f);
  EXPECT_GT(std::fabs(glm::dot(car.transform().rotation(), faces)), 0.99999f) << "the car turned under the close-up";
  EXPECT_GT(std::fabs(glm::dot(hall->transform().rotation(), hallFaces)), 0.99999f);

  ASSERT_TRUE(Tap("BackBtn"));
  Step();
  ASSERT_TRUE(g().MainCam->activeInHierarchy());
  EXPECT_NEAR(Orbited([&] { StepSeconds(1.0); }), 3.0f, 0.3f) << "the main camera walks on";
}

TEST_F(GarageScenario, AFirstStartBuysAPaintByVideoDrivesItAndBuysARimWithThePay) {
  Boot();
  ASSERT_TRUE(Shows("GDPRPanel"));
  ASSERT_TRUE(Tap("AcceptBtn"));
  Step();
  ASSERT_FALSE(Shows("GDPRPanel"));

  // GARAGE: car 0 owned and chosen.
  ASSERT_TRUE(Tap("GarageBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("SelectBtn"); }, 3.5));
  EXPECT_FALSE(Shows("BuyBtn"));
  EXPECT_FALSE(Shows("PlayBtn")) << "the garage hides the home";
  EXPECT_EQ(TextOf("CarStatus"), "IN USE");
  EXPECT_EQ(TextOf("Heading"), "GARAGE");

  // The next car is for sale, and 0 coins do not buy it.
  ASSERT_TRUE(Tap("NextBtn"));
  ASSERT_TRUE(Shows("BuyBtn"));
  EXPECT_FALSE(Shows("SelectBtn"));
  const int price = g().Vehciles[1].price;
  EXPECT_EQ(LabelOf(g().BuyBtn), "UNLOCK " + std::to_string(price) + " COINS");
  EXPECT_TRUE(ShowsText("UNLOCK " + std::to_string(price) + " COINS"));
  ASSERT_TRUE(Tap("BuyBtn"));
  EXPECT_TRUE(Shows("NotEnoughCoinPanel"));
  ASSERT_TRUE(Tap("NotEnoughOkBtn"));
  EXPECT_FALSE(Shows("NotEnoughCoinPanel"));
  EXPECT_FALSE(OnDisk()["CarsData"][1]["unlocked"]);

  // Back to car 0; a paint by video: owned, equipped, saved.
  ASSERT_TRUE(Tap("PreBtn"));
  ASSERT_TRUE(Tap("PaintsBtn"));
  EXPECT_EQ(TextOf("Heading"), "PAINT SELECTION");
  EXPECT_FALSE(Shows("SelectBtn")) << "the picker hides the bar";
  ASSERT_TRUE(Tap("Paint4"));
  ASSERT_TRUE(Shows("GetpaintPanel")) << "the offer for a paint not owned";
  // The ad service asks for its first video 8 s after start-up.
  net->QueueLoad(monetisation::AdsManager::Instance->rewardedAdID, ads::LoadOutcome::Fill());
  ASSERT_TRUE(WaitFor([&] { return engine::Time::time() > 9.0f; }, 10.0));
  ASSERT_TRUE(Tap("PaintVideoBtn"));
  ASSERT_TRUE(WaitFor([&] { return !net->shows().empty(); }, 2.0)) << "the video shows";
  EXPECT_FALSE(OnDisk()["CarsData"][0]["PaintUnlocked"][3]) << "nothing before the reward";
  net->EarnReward();
  net->Close();
  StepSeconds(1.0);
  EXPECT_FALSE(Shows("GetpaintPanel"));
  {
    auto disk = OnDisk();
    EXPECT_TRUE(disk["CarsData"][0]["PaintUnlocked"][3]);
    EXPECT_EQ(disk["CarsData"][0]["paintNo"], 3);
    EXPECT_EQ(disk["UserCoins"], 0) << "a video costs nothing";
  }
  ASSERT_TRUE(Tap("BackBtn"));
  EXPECT_TRUE(Shows("SelectBtn"));

  // SELECT, starter, level 1.
  ASSERT_TRUE(Tap("SelectBtn"));
  EXPECT_EQ(TextOf("Heading"), "MODE SELECRION");
  Step();
  ASSERT_TRUE(Shows("StarterBtn")) << "the modes at once";
  ASSERT_TRUE(Tap("StarterBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("Level1") && !Shows("LoadingPanel"); }, 3.5));
  ASSERT_TRUE(Tap("Level1"));
  ASSERT_TRUE(WaitFor([&] { return Scene() == "StarterMode"; }, 6.0));
  Step(2);
  ASSERT_TRUE(CarLook());
  EXPECT_EQ(CarLook()->CarBody->GetComponent<engine::MeshRenderer>()->sharedMaterial(), CarLook()->paint[3].Colors)
      << "the level's car wears the bought paint";

  // Into the bay: the complete panel and its pay, on screen and on disk.
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(Park());
  ASSERT_TRUE(WaitFor([&] { return Shows("LevelCompletePanel"); }, 2.0));
  const int pay = std::stoi(TextOf("TotalText"));
  EXPECT_GE(pay, 1100);
  EXPECT_LE(pay, 1998);
  EXPECT_EQ(OnDisk()["UserCoins"], pay);

  // MAIN MENU shows them; a rim for 500 in the garage.
  StepSeconds(1.5);
  ASSERT_TRUE(Tap("CompleteMenuButton")) << ::testing::PrintToString(engine::testing::VisibleTexts(hw));
  ASSERT_TRUE(WaitFor([&] { return Scene() == "MainMenu" && !fade::Fader::Instance->busy(); }, 4.0));
  Step(3);
  EXPECT_EQ(TextOf("UserCash"), std::to_string(pay));
  ASSERT_TRUE(Tap("GarageBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("SelectBtn"); }, 3.5)) << ::testing::PrintToString(engine::testing::VisibleTexts(hw));
  ASSERT_TRUE(Tap("RimsOpenBtn"));
  EXPECT_EQ(TextOf("Heading"), "RIMS SELECTION");
  EXPECT_TRUE(g().RimCam->activeSelf());
  ASSERT_TRUE(Tap("Rim2"));
  ASSERT_TRUE(Shows("GetRimsPanel"));
  const int chimes = Played("purchase_coins");
  ASSERT_TRUE(Tap("RimCoinBtn"));
  EXPECT_FALSE(Shows("GetRimsPanel"));
  EXPECT_EQ(TextOf("UserCash"), std::to_string(pay - 500));
  EXPECT_EQ(OnDisk()["UserCoins"], pay - 500);
  EXPECT_EQ(OnDisk()["CarsData"][0]["rimNo"], 2);
  EXPECT_EQ(Played("purchase_coins"), chimes + 1);

  // A new run on the same directory: both kept, and the level's car wears them.
  hw.Restart();
  Boot();
  EXPECT_FALSE(Shows("GDPRPanel"));
  EXPECT_EQ(TextOf("UserCash"), std::to_string(pay - 500));
  SaveData::Instance = SaveData();
  state::SaveLoadManager::LoadGame();
  ASSERT_EQ(SaveData::Instance.CarsData.size(), g().Vehciles.size());
  EXPECT_EQ(SaveData::Instance.CarsData[0].paintNo, 3);
  EXPECT_EQ(SaveData::Instance.CarsData[0].rimNo, 2);
  ASSERT_TRUE(Tap("PlayBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("StarterBtn") && !Shows("LoadingPanel"); }, 3.5));
  ASSERT_TRUE(Tap("StarterBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("Level1") && !Shows("LoadingPanel"); }, 3.5));
  ASSERT_TRUE(Tap("Level1"));
  ASSERT_TRUE(WaitFor([&] { return Scene() == "StarterMode"; }, 6.0));
  Step(2);
  ASSERT_TRUE(CarLook());
  EXPECT_EQ(CarLook()->CarBody->GetComponent<engine::MeshRenderer>()->sharedMaterial(), CarLook()->paint[3].Colors);
  EXPECT_EQ(CarLook()->currentRim, 2);
  EXPECT_TRUE(CarLook()->rims[1].FLeft->activeSelf());
  EXPECT_FALSE(CarLook()->rims[0].FLeft->activeSelf());
}

}  // namespace
