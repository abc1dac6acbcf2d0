// The test drive played as a player would: touches on the wheel, the pedals and the buttons,
// and what the player then sees (the lit bay, the banner, the indicators) and hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "TestDriveDriver.h"
#include "platform/engine/input/InputRecording.h"
#include "scenes/levels/Ground.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

using drivetest::Bay;
using drivetest::Car;
using drivetest::Driver;
using engine::testing::FindWidget;
using engine::testing::VisibleTexts;

// The recorded drive that ends in the bay (made by the parking player below; see
// ParksWithTheWheelAndPedals for how to make it again).
const char* const kReplayFile = PARKING_TESTS_DIR "/test_drive_park.jsonl";

bool ShowsText(engine::testing::HeadlessWorld& hw, const std::string& text) {
  for (const std::string& t : VisibleTexts(hw))
    if (t == text) return true;
  return false;
}

bool BayLit(engine::testing::HeadlessWorld& hw) {
  scenes::ParkingBay* bay = Bay(hw);
  for (const auto& m : bay->marks) {
    engine::Material* mat = m->material();
    if (glm::length(engine::Vector3(mat->color) - engine::Vector3(bay->litColour)) > 1e-4f) return false;
  }
  return !bay->marks.empty();
}

class TestDriveScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    // The save record lives in memory across tests; a fresh world writes it as its new save.
    state::SaveData::Instance = state::SaveData{};
    Open();
  }
  void Open() {
    scenes::RegisterAll(hw.world());
    ASSERT_TRUE(hw.world().LoadSceneNow(scenes::kTestDriveScene));
    hw.Step(2);
    ASSERT_NE(Car(hw), nullptr);
  }
  /// Opens the test drive afresh and plays the recorded drive into the bay.
  void ParkByTheRecording() {
    hw.Restart();
    Open();  // steps the recording's first two frames, which hold no touches
    auto loaded = engine::InputReplay::Load(kReplayFile);
    ASSERT_TRUE(loaded) << loaded.error();
    const auto& frames = (*loaded)->frames();
    for (size_t i = 2; i < frames.size(); ++i) {
      for (const engine::InputEvent& e : frames[i].events) hw.input().Push(e);
      hw.Step();
    }
  }
  bool Playing(const std::string& clip) {
    for (const auto& r : hw.audio().records())
      if (r.clip == clip && r.kind == engine::AudioRecord::Kind::Play) return true;
    return false;
  }
  engine::testing::HeadlessWorld hw;
};

TEST_F(TestDriveScenario, ParksWithTheWheelAndPedals) {
  EXPECT_FALSE(BayLit(hw));
  EXPECT_FALSE(ShowsText(hw, "PARKED!"));
  ASSERT_TRUE(FindWidget(hw, "SteeringWheel")) << "the wheel scheme is the default";
  auto* marker = Bay(hw)->gameObject()->GetComponentInChildren<scenes::levels::BayMarker>();
  ASSERT_NE(marker, nullptr) << "an arrow over the bay";
  EXPECT_FALSE(marker->showsParked());
  const engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  const engine::Vector3 onScreen = camera->WorldToScreenPoint(marker->transform().position());
  EXPECT_GT(onScreen.z, 0.0f);
  EXPECT_TRUE(onScreen.x > 0 && onScreen.x < 1280 && onScreen.y > 0 && onScreen.y < 720) << "the arrow is seen from the start";

  Driver d(hw);
  drivetest::ParkingPlayer player(hw, d);
  ASSERT_TRUE(player.Park(30)) << "the car never came to rest in the bay";
  EXPECT_TRUE(Bay(hw)->carInside());
  EXPECT_TRUE(BayLit(hw));
  EXPECT_TRUE(marker->showsParked()) << "the arrow turns green with the bay";
  EXPECT_EQ(marker->material->color, marker->parkedColour);
  EXPECT_TRUE(ShowsText(hw, "PARKED!"));
  EXPECT_GT(player.largestSteer(), 0.3f) << "the drive needs the wheel, not just the pedals";

  // PARKING_WRITE_REPLAY=FILE saves this drive as the replay that CI plays back.
  if (const char* out = std::getenv("PARKING_WRITE_REPLAY")) {
    hw.Step(30);
    ASSERT_TRUE(d.Save(out, d.frame() + 32, hw.clock().step()));
    const engine::Vector3 p = Car(hw)->transform().position();
    std::printf("end %.9g %.9g %.9g after %d frames\n", p.x, p.y, p.z, d.frame() + 32);
  }
}

// The arrow to the bay: none while the marker is in the picture; with the car turned away from
// the bay, an arrow clear of the controls points back down the screen, the way to it.
TEST_F(TestDriveScenario, AnArrowPointsTheWayOnlyWhileTheBayIsOutOfSight) {
  hw.world().screen().width = 1280;
  hw.world().screen().height = 720;
  hw.StepSeconds(0.5);
  EXPECT_FALSE(FindWidget(hw, "BayPointerArrow")) << "the marker is in sight from the start";
  engine::Transform& car = Car(hw)->transform();
  car.SetPositionAndRotation(car.position(), engine::Euler(0, car.eulerAngles().y + 180.0f, 0));
  hw.StepSeconds(2.0);
  auto arrow = FindWidget(hw, "BayPointerArrow");
  ASSERT_TRUE(arrow) << "turned away, nothing shows the way back";
  // Down the screen (behind the car) and to the side the bay lies on.
  const float turn = engine::EulerAngles(arrow->object->transform().localRotation()).z * engine::Mathf::Deg2Rad;
  const engine::Vector2 points{-std::sin(turn), std::cos(turn)};
  const float side = glm::dot(Bay(hw)->transform().position() - car.position(), car.right());
  EXPECT_LT(points.y, -0.3f) << "the bay lies behind: the arrow points down";
  EXPECT_GT(points.x * side, 0.0f) << "the arrow points to the side away from the bay";
  for (const engine::UiElement& e : hw.world().GetSystem<engine::UiSystem>()->visible()) {
    if (e.name.rfind("BayPointer", 0) == 0 || e.color.w < 0.05f || e.screenRect.width >= 1279.0f) continue;
    const engine::Rect &a = arrow->screenRect, &o = e.screenRect;
    EXPECT_FALSE(a.x < o.x + o.width && a.x + a.width > o.x && a.y < o.y + o.height && a.y + a.height > o.y)
        << "the arrow lies on " << e.name;
  }
  // Turned back, it goes.
  car.SetPositionAndRotation(car.position(), engine::Euler(0, car.eulerAngles().y + 180.0f, 0));
  hw.StepSeconds(2.0);
  EXPECT_FALSE(FindWidget(hw, "BayPointerArrow"));
}

TEST_F(TestDriveScenario, ReplayOfAShortDriveEndsInTheBay) {
  auto loaded = engine::InputReplay::Load(kReplayFile);
  ASSERT_TRUE(loaded) << loaded.error();
  std::shared_ptr<engine::InputReplay> replay = *loaded;
  EXPECT_EQ(replay->header().scene, scenes::kTestDriveScene);
  const auto& frames = replay->frames();
  ASSERT_GT(frames.size(), 100u);
  EXPECT_TRUE(frames[0].events.empty() && frames[1].events.empty());

  // Played twice in fresh worlds, as `parking --headless --replay-input` would: the same end.
  engine::Vector3 ends[2];
  for (engine::Vector3& end : ends) {
    hw.Restart();
    Open();  // steps the recording's first two frames, which hold no touches
    for (size_t i = 2; i < frames.size(); ++i) {
      ASSERT_NEAR(frames[i].time, static_cast<double>(i + 1) * hw.clock().step(), 1e-9) << "frame " << i;
      for (const engine::InputEvent& e : frames[i].events) hw.input().Push(e);
      hw.Step();
    }
    EXPECT_TRUE(Bay(hw)->carInside());
    EXPECT_TRUE(BayLit(hw));
    EXPECT_TRUE(ShowsText(hw, "PARKED!"));
    EXPECT_LT(Car(hw)->speed(), 1.0f);
    end = Car(hw)->transform().position();
  }
  EXPECT_EQ(ends[0], ends[1]) << "the replay is exact";
  // Where the car stopped when the replay's end was last checked: a change to the physics or to
  // the controls that moves it shows here (re-record the drive if the change is meant).
  const engine::Vector3 kRecordedEnd{4.087507f, -0.013805f, 9.635041f};
  EXPECT_LT(glm::length(ends[0] - kRecordedEnd), 1e-3f) << "the same end state as recorded";
}

TEST_F(TestDriveScenario, ReversingSwingsTheViewAndTheTopViewShowsTheBayUncovered) {
  hw.world().screen().width = 1280;
  hw.world().screen().height = 720;
  Driver d(hw);
  auto* rig = hw.world().FindObjectOfType<vehicle::CarCamera>();
  ASSERT_TRUE(rig);
  auto ahead = [&] {
    const engine::Transform& car = Car(hw)->transform();
    return glm::dot(rig->transform().position() - car.position(), car.forward());
  };
  EXPECT_LT(ahead(), -5.0f) << "the chase starts behind the car";
  ASSERT_TRUE(d.Tap("ReverseButton"));
  ASSERT_TRUE(d.Hold("GasPedal"));
  for (int i = 0; i < 75; ++i) d.Step();
  ASSERT_LT(Car(hw)->forwardSpeed(), -2.0f);
  EXPECT_GT(ahead(), 3.0f) << "backing, the camera looks past the car the way it goes";
  d.Lift();

  // The recorded drive into the bay, then VIEW: from above, the bay in the middle and nothing
  // of the interface on it, the PARKED! banner included.
  ParkByTheRecording();
  ASSERT_TRUE(ShowsText(hw, "PARKED!"));
  Driver view(hw);
  ASSERT_TRUE(view.Tap("CameraButton"));
  // Zoomed right in with the wheel, the bay fills most of the screen's height.
  for (int i = 0; i < 10; ++i) {
    hw.input().Push({engine::InputEvent::Type::MouseWheel, 0, 0.0f, 2.0f});
    hw.Step();
  }
  hw.StepSeconds(1.5);
  rig = hw.world().FindObjectOfType<vehicle::CarCamera>();
  ASSERT_EQ(rig->view(), vehicle::CarCamera::View::Top);
  EXPECT_FLOAT_EQ(rig->topZoom, rig->topZoomMax);
  engine::Camera* cam = engine::Camera::main();
  ASSERT_TRUE(cam);
  scenes::ParkingBay* bay = Bay(hw);
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (float sx : {-0.5f, 0.5f})
    for (float sz : {-0.5f, 0.5f}) {
      engine::Vector3 p = cam->WorldToScreenPoint(bay->transform().TransformPoint({bay->size.x * sx, 0, bay->size.y * sz}));
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  EXPECT_GT(x0, 0.0f);
  EXPECT_LT(x1, 1280.0f);
  EXPECT_GT(y0, 0.0f);
  EXPECT_LT(y1, 720.0f);
  ASSERT_TRUE(ShowsText(hw, "PARKED!"));
  for (const engine::UiElement& e : hw.world().GetSystem<engine::UiSystem>()->visible()) {
    const engine::Rect& r = e.screenRect;
    if (e.color.w < 0.05f || r.width >= 1279.0f) continue;  // the wheel's empty grip area, the canvases
    const bool overlaps = r.x < x1 && r.x + r.width > x0 && r.y < y1 && r.y + r.height > y0;
    EXPECT_FALSE(overlaps) << e.name << " covers the bay";
  }
}

// Parked in the chase view, the green marker over the bay is in the picture and nothing of the
// interface covers it: the banner and the speed stand aside, and the arrow that leads to the
// bay has gone (the marker and the banner say the rest).
TEST_F(TestDriveScenario, ParkedTheMarkerOverTheBayIsClearOfTheInterface) {
  hw.world().screen().width = 1280;
  hw.world().screen().height = 720;
  ParkByTheRecording();
  hw.StepSeconds(0.5);
  ASSERT_TRUE(ShowsText(hw, "PARKED!"));
  ASSERT_EQ(hw.world().FindObjectOfType<vehicle::CarCamera>()->view(), vehicle::CarCamera::View::Chase);
  EXPECT_FALSE(FindWidget(hw, "BayPointerArrow")) << "parked, the arrow to the bay has gone";

  engine::Transform* marker = Bay(hw)->transform().Find("BayMarker");
  ASSERT_TRUE(marker);
  ASSERT_TRUE(marker->gameObject()->GetComponent<scenes::levels::BayMarker>()->showsParked());
  const engine::Camera* cam = engine::Camera::main();
  for (const engine::MeshRenderer* m : marker->gameObject()->GetComponentsInChildren<engine::MeshRenderer>()) {
    const engine::Bounds b = m->bounds();
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const engine::Vector3 p = cam->WorldToScreenPoint({i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z});
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    EXPECT_TRUE(x1 > 0 && x0 < 1280 && y1 > 0 && y0 < 720) << "the marker is in the picture";
    for (const engine::UiElement& e : hw.world().GetSystem<engine::UiSystem>()->visible()) {
      const engine::Rect& r = e.screenRect;
      if (e.color.w < 0.05f || r.width >= 1279.0f) continue;  // the wheel's empty grip area, the canvases
      const bool overlaps = r.x < x1 && r.x + r.width > x0 && r.y < y1 && r.y + r.height > y0;
      EXPECT_FALSE(overlaps) << e.name << " covers the marker over the bay";
    }
  }
}

// The interface at a phone's 1080 px height, 16:9 and 21:9: what each control shows, the room
// between the right thumb's controls, the size of every label, and a press that shows.
TEST_F(TestDriveScenario, TheDrivingControlsSayWhatTheyDoStandApartAndShowAPress) {
  for (int width : {1920, 2520}) {
    SCOPED_TRACE(width);
    hw.world().screen().width = width;
    hw.world().screen().height = 1080;
    hw.Step(2);
    auto rect = [&](const char* name) {
      auto e = FindWidget(hw, name);
      EXPECT_TRUE(e) << name;
      return e ? e->screenRect : engine::Rect{};
    };
    // Pixels between two rects (0 when they touch or overlap).
    auto gap = [](engine::Rect a, engine::Rect b) {
      const float dx = std::max({0.0f, b.x - (a.x + a.width), a.x - (b.x + b.width)});
      const float dy = std::max({0.0f, b.y - (a.y + a.height), a.y - (b.y + b.height)});
      return std::max(dx, dy);
    };
    const char* right[] = {"GasPedal", "BrakePedal", "ReverseButton", "HornButton"};
    for (size_t a = 0; a < std::size(right); ++a)
      for (size_t b = a + 1; b < std::size(right); ++b) {
        EXPECT_GE(gap(rect(right[a]), rect(right[b])), 40.0f) << right[a] << " and " << right[b];
      }

    for (const engine::UiElement& e : hw.world().GetSystem<engine::UiSystem>()->visible())
      if (auto* t = e.kind == engine::UiElement::Kind::Text && e.object ? e.object->GetComponent<engine::Text>() : nullptr) {
        EXPECT_GE(t->fontSize, 28.0f) << "\"" << e.text << "\" at 1080 px";
      }
  }
  auto sprite = [&](const char* name) {
    auto e = FindWidget(hw, name);
    return e ? e->sprite : std::string("(none)");
  };
  auto iconOf = [&](const char* button) -> std::string {
    engine::GameObject* b = hw.world().Find(button);
    if (!b) return "(no button)";
    for (const engine::UiElement& e : hw.world().GetSystem<engine::UiSystem>()->visible())
      if (e.kind == engine::UiElement::Kind::Image && e.object && e.object->transform().parent() == &b->transform())
        return e.sprite;
    return "(no icon)";
  };
  // In the wheel scheme the switch shows the turn buttons it switches to, and back.
  ASSERT_TRUE(FindWidget(hw, "SteeringWheel"));
  EXPECT_EQ(iconOf("SchemeButton"), "TurnButtons");
  EXPECT_EQ(iconOf("HornButton"), "Horn");
  EXPECT_EQ(sprite("GasPedal"), "Pedal");
  Driver d(hw);
  ASSERT_TRUE(d.Tap("SchemeButton"));
  EXPECT_EQ(iconOf("SchemeButton"), "SteeringWheel");
  ASSERT_TRUE(d.Tap("SchemeButton"));

  // Held, the horn lights up and sinks; let go, it comes back.
  auto horn = FindWidget(hw, "HornButton");
  ASSERT_TRUE(horn);
  hw.input().TouchDown(drivetest::kTapFinger, horn->centre());
  hw.Step();
  auto held = FindWidget(hw, "HornButton");
  ASSERT_TRUE(held);
  const float lit = engine::Vector3(held->color).x + engine::Vector3(held->color).y + engine::Vector3(held->color).z;
  const float idle = engine::Vector3(horn->color).x + engine::Vector3(horn->color).y + engine::Vector3(horn->color).z;
  EXPECT_GT(lit, idle * 2.0f) << "the press lights the button up";
  EXPECT_GT(held->color.w, horn->color.w + 0.2f);
  EXPECT_LT(held->screenRect.width, horn->screenRect.width * 0.92f) << "and sinks";
  hw.input().TouchUp(drivetest::kTapFinger, horn->centre());
  hw.Step();
  EXPECT_FLOAT_EQ(FindWidget(hw, "HornButton")->screenRect.width, horn->screenRect.width);
}

TEST_F(TestDriveScenario, ButtonSchemeSteersAndIsSaved) {
  Driver d(hw);
  ASSERT_TRUE(d.Tap("SchemeButton"));
  EXPECT_FALSE(FindWidget(hw, "SteeringWheel"));
  ASSERT_TRUE(FindWidget(hw, "TurnRight"));
  state::SaveLoadManager::LoadGame();
  EXPECT_EQ(state::SaveData::Instance.currentControlType, 1) << "the scheme is kept in the save file";

  auto right = FindWidget(hw, "TurnRight");
  hw.input().TouchDown(drivetest::kWheelFinger, right->centre());
  ASSERT_TRUE(d.Hold("GasPedal"));
  for (int i = 0; i < 90; ++i) d.Step();
  EXPECT_GT(Car(hw)->transform().forward().x, 0.2f) << "the car turns right";
  EXPECT_FLOAT_EQ(Car(hw)->steerInput(), 1.0f);

  // A reopened test drive starts in the saved scheme.
  hw.Restart();
  Open();
  EXPECT_TRUE(FindWidget(hw, "TurnLeft"));
  EXPECT_FALSE(FindWidget(hw, "SteeringWheel"));
}

// The turn buttons, pressed and released by fingers on the screen: the steering the car gets
// ramps at 5 a second, follows the newest button at once, and snaps to 0 on release.
TEST_F(TestDriveScenario, TurnButtonsRampSwitchAndSnapByTouch) {
  Driver d(hw);
  ASSERT_TRUE(d.Tap("SchemeButton"));
  auto right = FindWidget(hw, "TurnRight");
  auto left = FindWidget(hw, "TurnLeft");
  ASSERT_TRUE(right && left);
  const float perFrame = 5.0f / 60.0f;

  hw.input().TouchDown(drivetest::kWheelFinger, right->centre());
  hw.Step(6);  // 0.1 s
  EXPECT_NEAR(Car(hw)->steerInput(), 0.5f, perFrame + 1e-4f);
  hw.Step(12);
  EXPECT_FLOAT_EQ(Car(hw)->steerInput(), 1.0f) << "full lock after 0.2 s";

  // Left pressed while right is still held: left wins at once and the ramp turns round (the
  // unclamped ramp may sit one step past full lock, so the car sees the turn a frame later).
  auto* input = hw.world().FindObjectOfType<driving::InputSystem>();
  hw.input().TouchDown(drivetest::kTapFinger, left->centre());
  hw.Step();
  EXPECT_TRUE(input->left);
  EXPECT_FALSE(input->right);
  hw.Step(6);
  EXPECT_NEAR(Car(hw)->steerInput(), 1.0f + perFrame - 7 * perFrame, perFrame + 1e-4f);
  hw.input().TouchUp(drivetest::kWheelFinger, right->centre());  // letting go of right changes nothing
  hw.Step(30);
  EXPECT_FLOAT_EQ(Car(hw)->steerInput(), -1.0f);

  hw.input().TouchUp(drivetest::kTapFinger, left->centre());
  hw.Step();
  EXPECT_EQ(Car(hw)->steerInput(), 0.0f) << "released: straight in the next update";
}

TEST_F(TestDriveScenario, ReverseAndHorn) {
  Driver d(hw);
  ASSERT_TRUE(ShowsText(hw, "D"));
  ASSERT_NE(hw.world().FindObjectOfType<driving::InputSystem>()->car(), nullptr);
  ASSERT_TRUE(d.Tap("ReverseButton"));
  EXPECT_TRUE(ShowsText(hw, "R"));
  EXPECT_FALSE(ShowsText(hw, "D"));
  for (const auto& light : Car(hw)->reverseLights) EXPECT_TRUE(light->activeSelf());
  EXPECT_TRUE(Playing("Sounds/gear"));

  ASSERT_TRUE(d.Hold("GasPedal"));
  for (int i = 0; i < 60; ++i) d.Step();
  EXPECT_LT(Car(hw)->forwardSpeed(), -3.0f) << "gas in reverse drives backwards";
  ASSERT_TRUE(d.Hold("BrakePedal"));
  d.Step();
  for (const auto& light : Car(hw)->brakeLights) EXPECT_TRUE(light->activeSelf());
  d.Lift();
  d.Step();
  for (const auto& light : Car(hw)->brakeLights) EXPECT_FALSE(light->activeSelf());

  auto horn = FindWidget(hw, "HornButton");
  hw.input().TouchDown(drivetest::kTapFinger, horn->centre());
  hw.Step();
  EXPECT_TRUE(Playing("Sounds/horn"));
  auto* source = hw.world().Find("InputSystem")->GetComponent<vehicle::Horn>()->source.get();
  EXPECT_TRUE(source->isPlaying());
  hw.input().TouchUp(drivetest::kTapFinger, horn->centre());
  hw.Step();
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(TestDriveScenario, CarFromTheSaveAndTheFallback) {
  struct Case {
    int currentCar;
    std::string name;  // the car's display name
    bool warned;
  };
  const Case cases[] = {{0, "Pebble", false}, {5, "Titan", false}, {41, "Pebble", true}, {-3, "Pebble", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currentCar);
    state::SaveData::Instance.CurrentCar = c.currentCar;
    state::SaveLoadManager::SaveGame();
    hw.log().Clear();
    hw.Restart();
    Open();
    EXPECT_EQ(Car(hw)->gameObject()->name(), c.name);
    EXPECT_EQ(hw.log().Contains("using car 1", engine::LogLevel::Warning), c.warned);
    // The follow camera and the holder both know the car.
    EXPECT_EQ(driving::Getter::instance->CurrentCar.get(), Car(hw)->gameObject());
    EXPECT_EQ(hw.world().FindObjectOfType<vehicle::CarCamera>()->target.get(), &Car(hw)->transform());
  }
}

}  // namespace

TEST_F(TestDriveScenario, TheDrivingInterfaceIsOneDrawCallAndTheConesShareTheirMeshes) {
  // Every control the player sees, labels and the speed included, comes from the UI atlas.
  EXPECT_TRUE(ShowsText(hw, "0 km/h"));
  EXPECT_GE(hw.world().uiDrawList()->commands.size(), 1u);
  EXPECT_EQ(hw.world().renderer().stats().uiDrawCalls, 1);
  // Eleven cones, three shapes each, and only three meshes between them.
  std::set<const engine::Mesh*> coneMeshes;
  int coneParts = 0;
  for (engine::MeshRenderer* r : engine::EnabledMeshRenderers(hw.world())) {
    const std::string& name = r->gameObject()->name();
    if (name == "ConeBody" || name == "ConeBase" || name == "ConeBand") {
      ++coneParts;
      coneMeshes.insert(r->mesh.get());
    }
  }
  EXPECT_EQ(coneParts, 33);
  EXPECT_EQ(coneMeshes.size(), 3u);
}
