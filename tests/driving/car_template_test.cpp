// Car templates: every car of the garage builds into a drivable, tagged car with its lights,
// sound, paints and rim sets; the cars drive differently; a broken template is refused with
// the file and the JSON path.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "DrivingFixture.h"
#include "platform/engine/core/Json.h"

namespace {

using drivingtest::DrivingTest;
using Json = nlohmann::ordered_json;
using scenes::cars::CarAppearance;

constexpr int kCars = 6;

Json Read(int car) {
  std::ifstream in(std::string(PARKING_ASSETS_DIR) + "/Cars/Car" + std::to_string(car) + ".json");
  return Json::parse(in);
}

// A shipped template that is there but does not read is a packaging fault: the game stops with
// one line naming the file instead of driving some other car (or none).
TEST(CarTemplates, ATemplateThatDoesNotBuildIsABrokenAsset) {
  struct Case {
    const char* what;
    int car;                                   // the car asked for, from 0
    std::function<void(std::ofstream&)> write;  // the broken Car<car + 1>.json
    const char* message;
  };
  const Case cases[] = {
      {"car 2 of the wrong type", 1, [](std::ofstream& out) {
         Json broken = Read(2);
         broken["handling"]["mass"] = "heavy";
         out << broken.dump();
       }, "Car2.json: $.handling.mass"},
      {"car 1 cut short", 0, [](std::ofstream& out) { out << Read(1).dump().substr(0, 200); }, "Car1.json: not valid JSON"},
      {"car 1 nested 20,000 deep", 0, [](std::ofstream& out) {
         out << std::string(20000, '[') << std::string(20000, ']');
       }, "Car1.json: nested deeper than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::testing::TempDir assets;
    std::filesystem::create_directories(assets.path() / "Cars");
    engine::testing::CopyShippedSettings(assets.path());
    if (c.car != 0)
      std::filesystem::copy_file(std::string(PARKING_ASSETS_DIR) + "/Cars/Car1.json", assets.path() / "Cars" / "Car1.json");
    {
      std::ofstream out(assets.path() / "Cars" / ("Car" + std::to_string(c.car + 1) + ".json"));
      c.write(out);
    }
    engine::testing::HeadlessWorld::Options o;
    o.assetsDir = assets.path();
    engine::testing::HeadlessWorld hw(o);
    scenes::cars::RegisterCarKind();
    EXPECT_EQ(scenes::cars::LoadCar("Cars/Car", c.car, {0, 0, 0}, engine::IdentityRotation()), nullptr);
    EXPECT_NE(hw.world().assetFailure().find(c.message), std::string::npos) << hw.world().assetFailure();
    EXPECT_TRUE(hw.world().quitRequested());
    EXPECT_TRUE(hw.log().Contains(c.message, engine::LogLevel::Error));
    EXPECT_FALSE(hw.log().Contains("using car 1", engine::LogLevel::Warning));
  }
}

TEST(CarTemplates, EveryCarBuildsWithWhatTheGameNeeds) {
  engine::testing::HeadlessWorld hw;
  scenes::cars::RegisterCarKind();
  std::set<std::string> names;
  for (int i = 0; i < kCars; ++i) {
    SCOPED_TRACE(i + 1);
    engine::GameObject* car = scenes::cars::LoadCar("Cars/Car", i, {0, 0, static_cast<float>(i) * 10}, engine::IdentityRotation());
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(names.insert(car->name()).second) << "each car has its own name";
    EXPECT_TRUE(car->CompareTag("Player"));
    EXPECT_NE(car->GetComponent<engine::Rigidbody>(), nullptr) << "the root carries the body";
    EXPECT_NE(car->GetComponent<engine::BoxCollider>(), nullptr) << "and the tagged collider";
    auto* controller = car->GetComponent<vehicle::CarController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->wheels.size(), 4u);
    EXPECT_FALSE(controller->brakeLights.empty());
    EXPECT_FALSE(controller->reverseLights.empty());
    for (const auto& l : controller->brakeLights) EXPECT_FALSE(l->activeSelf()) << "lights start off";
    for (const auto& l : controller->reverseLights) EXPECT_FALSE(l->activeSelf());
    ASSERT_TRUE(controller->engineSound);
    EXPECT_NE(controller->engineSound->clip(), nullptr) << "the engine sound file is there";

    auto* look = car->GetComponent<CarAppearance>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->paints.size(), 8u) << "paints 0..7; 8 is the factory paint";
    ASSERT_TRUE(look->CarBody);
    EXPECT_EQ(look->CarBody->GetComponent<engine::MeshRenderer>()->sharedMaterial(), look->factoryPaint);
    EXPECT_EQ(look->DefaultTire.size(), 4u);
    for (const auto& t : look->DefaultTire) EXPECT_TRUE(t->activeSelf());
    ASSERT_GE(look->rims.size(), 1u);
    for (const auto& r : look->rims) {
      for (const auto* w : {&r.FLeft, &r.FRight, &r.RLeft, &r.RRight}) {
        ASSERT_TRUE(*w);
        EXPECT_FALSE((*w)->activeSelf()) << "rim sets wait for the appearance components";
      }
    }
  }
}

// From the small hatchback to the large pickup: heavier, longer, wider turning.
TEST(CarTemplates, CarsRangeFromHatchbackToPickup) {
  float lastMass = 0, lastLength = 0;
  for (int i = 1; i <= kCars; ++i) {
    SCOPED_TRACE(i);
    Json j = Read(i);
    float mass = j["handling"]["mass"].get<float>();
    float length = j["collider"]["size"][2].get<float>();
    if (i != 3) {  // the sports car is lighter and shorter than the sedan before it
      EXPECT_GT(mass, lastMass);
      EXPECT_GT(length, lastLength - 0.15f);
    }
    lastMass = mass;
    lastLength = length;
  }
}

class CarDriving : public DrivingTest {};

TEST_F(CarDriving, CarsAccelerateAndTurnDifferently) {
  struct Result {
    float speed;   // km/h after 2 s of full throttle
    float radius;  // m, circling at full lock
  };
  std::vector<Result> results;
  for (int i = 0; i < kCars; ++i) {
    Open({.car = i});
    rig.input->Throttle();
    hw->StepSeconds(2.0);
    float speed = car()->speed();
    // Slow down to a crawl, then circle at full lock and measure the circle.
    rig.input->ThrottleRelease();
    rig.input->Brake(true);
    hw->StepSeconds(2.0);
    rig.input->Brake(false);
    rig.input->TurnRightPointerDown();
    rig.input->Throttle();
    float top = 0;
    for (int f = 0; f < 40; ++f) {
      hw->Step();
      if (car()->speed() > 8.0f) rig.input->ThrottleRelease();
      else rig.input->Throttle();
      top = std::max(top, car()->speed());
    }
    // Radius from speed over yaw rate, averaged over a few seconds.
    double sum = 0;
    int n = 0;
    for (int f = 0; f < 180; ++f) {
      hw->Step();
      if (car()->speed() > 8.0f) rig.input->ThrottleRelease();
      else rig.input->Throttle();
      float yaw = std::fabs(body()->angularVelocity().y);
      if (yaw > 0.05f) {
        sum += glm::length(body()->velocity()) / yaw;
        ++n;
      }
    }
    ASSERT_GT(n, 0);
    results.push_back({speed, static_cast<float>(sum / n)});
  }
  std::set<int> speeds, radii;
  for (const Result& r : results) {
    speeds.insert(static_cast<int>(r.speed));
    radii.insert(static_cast<int>(r.radius * 4));
  }
  EXPECT_GE(speeds.size(), 4u) << "the cars pull differently";
  EXPECT_GE(radii.size(), 4u) << "the cars turn differently";
  EXPECT_LT(results[0].radius, results[5].radius - 1.0f) << "the hatchback turns tighter than the pickup";
  EXPECT_GT(results[2].speed, results[0].speed) << "the sports car pulls harder than the hatchback";
  for (size_t i = 0; i < results.size(); ++i)
    std::printf("car %zu: %.1f km/h after 2 s, circle radius %.2f m\n", i + 1, results[i].speed, results[i].radius);
}

// A broken template is refused with the file, the JSON path and what was expected.
TEST(CarTemplates, BrokenTemplatesNameTheFileAndThePath) {
  struct Case {
    const char* what;
    std::function<void(Json&)> breakIt;
    std::string message;
  };
  const Case cases[] = {
      {"missing member", [](Json& j) { j["handling"].erase("mass"); }, "Car1.json: $.handling.mass: missing"},
      {"wrong type", [](Json& j) { j["handling"]["mass"] = "heavy"; },
       "Car1.json: $.handling.mass: expected a number from 50 to 50000, found \"heavy\""},
      {"out of range", [](Json& j) { j["handling"]["maxSteerAngle"] = 75; },
       "$.handling.maxSteerAngle: expected a number from 1 to 60, found 75"},
      {"newer version", [](Json& j) { j["version"] = 2; }, "$.version: expected version 1"},
      {"wrong kind", [](Json& j) { j["kind"] = "level"; }, "$.kind: expected \"car\""},
      {"typo", [](Json& j) { j["wheels"]["radiuss"] = 0.3; }, "$.wheels.radiuss: unknown member"},
      {"unknown material", [](Json& j) { j["parts"][1]["material"] = "chrome"; },
       "$.parts[1].material: expected \"paint\" or a name from $.materials"},
      {"seven paints", [](Json& j) { j["paints"].erase(j["paints"].size() - 1); }, "$.paints: expected an array of 8"},
      {"bad colour", [](Json& j) { j["paints"][3] = Json::array({1.2, 0, 0}); },
       "$.paints[3][0]: expected a number from 0 to 1"},
      {"body not painted", [](Json& j) { j["bodyPart"] = "Cabin"; }, "$.bodyPart: expected the name of a part"},
      {"no brake light", [](Json& j) { j["lights"]["brake"] = Json::array(); }, "$.lights.brake: expected an array of 1 to 8"},
      {"duplicate part", [](Json& j) { j["parts"][2]["name"] = "Body"; }, "$.parts[2].name: expected a name no other part has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json j = Read(1);
    c.breakIt(j);
    auto parsed = scenes::cars::ParseCarTemplate(j, "assets/Cars/Car1.json");
    ASSERT_FALSE(parsed.ok());
    EXPECT_NE(parsed.error().find(c.message), std::string::npos) << parsed.error();
    EXPECT_EQ(parsed.error().rfind("assets/Cars/Car1.json: ", 0), 0u);
  }
}

TEST(CarTemplates, InstantiatingABrokenTemplateLogsAndBuildsNothing) {
  engine::testing::HeadlessWorld hw;
  scenes::cars::RegisterCarKind();
  engine::Resource r;
  r.path = "Cars/Broken";
  r.file = "assets/Cars/Broken.json";
  r.kind = "car";
  Json data = Read(1);
  data["wheels"].erase("track");
  r.data = std::make_shared<const Json>(std::move(data));
  EXPECT_EQ(engine::Instantiate(r), nullptr);
  EXPECT_TRUE(hw.log().Contains("assets/Cars/Broken.json: $.wheels.track: missing", engine::LogLevel::Error));
  EXPECT_EQ(hw.world().FindObjectOfType<vehicle::CarController>(), nullptr);
}

TEST(CarTemplates, CarPathCountsFromOne) {
  EXPECT_EQ(scenes::cars::CarPath("Cars/Car", 0), "Cars/Car1");
  EXPECT_EQ(scenes::cars::CarPath("Cars/Car", 2), "Cars/Car3");
  EXPECT_EQ(scenes::cars::CarPath("Cars/", 9), "Cars/10");
}

}  // namespace
