// Car templates: every car of the garage builds into a drivable, tagged car with its lights,
// sound, paints and rim sets; the cars drive differently; a broken template is refused with
// the file and the JSON path.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>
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

// The template as version 1 wrote it: the body a painted rounded box among the parts, plain rims.
Json VersionOne(Json j) {
  j["version"] = 1;
  j.erase("body");
  for (Json& r : j["rims"]) r.erase("design");
  j["parts"].push_back({{"name", "Body"}, {"shape", "roundedBox"}, {"size", {1.64, 0.62, 3.6}}, {"radius", 0.18},
                        {"position", {0, 0.62, 0}}, {"material", "paint"}});
  return j;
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
      {"newer version", [](Json& j) { j["version"] = 3; }, "$.version: expected version 1 to 2"},
      {"a body in a version 1 template", [](Json& j) { j["version"] = 1; }, "$.body: expected no body before version 2"},
      {"side line running backwards", [](Json& j) { j["body"]["side"][1][0] = 1.9; },
       "$.body.side[1][0]: expected a z below the point before"},
      {"side line under the floor", [](Json& j) { j["body"]["side"][0][1] = 0.35; },
       "$.body.side[0][1]: expected a height 0.1 or more above the floor"},
      {"roof past the nose", [](Json& j) { j["body"]["roof"][0][0] = 2.5; }, "$.body.roof: expected a roof within the plan's length"},
      {"unknown rim design", [](Json& j) { j["rims"][0]["design"] = "wire"; },
       "$.rims[0].design: expected one of \"fiveSpoke\""},
      {"shell named like a part", [](Json& j) { j["bodyPart"] = "RearPlate"; }, "$.bodyPart: expected the shell's own name"},
      {"wrong kind", [](Json& j) { j["kind"] = "level"; }, "$.kind: expected \"car\""},
      {"typo", [](Json& j) { j["wheels"]["radiuss"] = 0.3; }, "$.wheels.radiuss: unknown member"},
      {"unknown material", [](Json& j) { j["parts"][1]["material"] = "chrome"; },
       "$.parts[1].material: expected \"paint\" or a name from $.materials"},
      {"seven paints", [](Json& j) { j["paints"].erase(j["paints"].size() - 1); }, "$.paints: expected an array of 8"},
      {"bad colour", [](Json& j) { j["paints"][3] = Json::array({1.2, 0, 0}); },
       "$.paints[3][0]: expected a number from 0 to 1"},
      {"old body not painted", [](Json& j) {
         j = VersionOne(j);
         j["bodyPart"] = "FrontBumper";
       }, "$.bodyPart: expected the name of a part"},
      {"rim design in a version 1 template", [](Json& j) {
         j = VersionOne(j);
         j["rims"][0]["design"] = "steel";
       }, "$.rims[0].design: expected no design before version 2"},
      {"no brake light", [](Json& j) { j["lights"]["brake"] = Json::array(); }, "$.lights.brake: expected an array of 1 to 8"},
      {"duplicate part", [](Json& j) { j["parts"][2]["name"] = "FrontBumper"; }, "$.parts[2].name: expected a name no other part has"},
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


// ---------------------------------------------------------------------------------------------
// The cars' shapes

struct Built {
  engine::testing::HeadlessWorld hw;
  std::vector<engine::GameObject*> cars;
  Built() {
    scenes::cars::RegisterCarKind();
    for (int i = 0; i < kCars; ++i)
      cars.push_back(scenes::cars::LoadCar("Cars/Car", i, {0, 0, static_cast<float>(i) * 10}, engine::IdentityRotation()));
  }
  static const engine::Mesh& Shell(engine::GameObject* car) {
    return *car->GetComponent<CarAppearance>()->CarBody->GetComponent<engine::MeshRenderer>()->mesh;
  }
};

// What is wrong with a shell as a closed surface, or "" when nothing is: every edge of every
// triangle met once the other way by exactly one neighbour (no holes, no flipped face among
// right ones) and every separate piece enclosing a positive volume (not inside out).
std::string ClosedOutwards(const engine::Mesh& m) {
  // Cap rings repeat the side rings' points: weld by position.
  std::map<std::tuple<long, long, long>, uint32_t> ids;
  std::vector<uint32_t> weld(m.positions.size());
  for (size_t i = 0; i < m.positions.size(); ++i) {
    const engine::Vector3& p = m.positions[i];
    auto key = std::make_tuple(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    weld[i] = ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
  }
  std::map<std::pair<uint32_t, uint32_t>, int> edges;
  std::vector<uint32_t> piece(ids.size());
  for (uint32_t i = 0; i < piece.size(); ++i) piece[i] = i;
  std::function<uint32_t(uint32_t)> root = [&](uint32_t v) { return piece[v] == v ? v : piece[v] = root(piece[v]); };
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    uint32_t v[3] = {weld[m.indices[t]], weld[m.indices[t + 1]], weld[m.indices[t + 2]]};
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) return fmt::format("triangle {} has no area", t / 3);
    for (int k = 0; k < 3; ++k) {
      if (++edges[{v[k], v[(k + 1) % 3]}] > 1) return fmt::format("edge {}-{} twice the same way", v[k], v[(k + 1) % 3]);
      piece[root(v[k])] = root(v[(k + 1) % 3]);
    }
  }
  for (const auto& [e, n] : edges)
    if (!edges.count({e.second, e.first})) return fmt::format("edge {}-{} is on a hole", e.first, e.second);
  std::map<uint32_t, double> volume;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const auto &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]], &c = m.positions[m.indices[t + 2]];
    volume[root(weld[m.indices[t]])] += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  for (const auto& [p, v] : volume)
    if (v <= 0) return fmt::format("a piece encloses {} m3: inside out", v);
  return "";
}

TEST(CarShapes, ClosedShellsFindTheirFaults) {
  // The check itself, on a box whose faults are known.
  engine::Mesh box = *engine::Mesh::RoundedBox({1, 1, 2}, 0.2f, 3);
  EXPECT_EQ(ClosedOutwards(box), "");
  engine::Mesh holed = box;
  holed.indices.resize(holed.indices.size() - 3);
  EXPECT_NE(ClosedOutwards(holed).find("hole"), std::string::npos);
  engine::Mesh flipped = box;
  std::swap(flipped.indices[1], flipped.indices[2]);
  EXPECT_NE(ClosedOutwards(flipped).find("the same way"), std::string::npos);
  engine::Mesh inside = box;
  for (size_t t = 0; t < inside.indices.size(); t += 3) std::swap(inside.indices[t + 1], inside.indices[t + 2]);
  EXPECT_NE(ClosedOutwards(inside).find("inside out"), std::string::npos);
}

// Every car's body is one closed, outward-facing shell whose box is the collider's: what the
// player sees is what bumps into cones.
TEST(CarShapes, EveryBodyIsAClosedShellTheSizeOfItsCollider) {
  Built b;
  for (int i = 0; i < kCars; ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_NE(b.cars[i], nullptr);
    const engine::Mesh& near = Built::Shell(b.cars[i]);
    // The coarse twin that stands in from afar and casts the car's shadow is held to the same.
    ASSERT_TRUE(near.far);
    EXPECT_LT(near.far->indices.size(), near.indices.size() / 2);
    for (const engine::Mesh* shell : std::vector<const engine::Mesh*>{&near, near.far.get()}) {
      SCOPED_TRACE(shell->name);
      ASSERT_TRUE(shell->IsValid());
      EXPECT_EQ(shell->subMeshCount(), 3) << "paint, glass, roof";
      for (int s = 0; s < 3; ++s) EXPECT_GT(shell->subMesh(s).indexCount, 0u) << "sub-mesh " << s;
      EXPECT_EQ(ClosedOutwards(*shell), "");
      for (size_t v = 0; v < shell->normals.size(); ++v) ASSERT_NEAR(glm::length(shell->normals[v]), 1.0f, 1e-3f) << v;

      const auto* box = b.cars[i]->GetComponent<engine::BoxCollider>();
      const engine::Bounds bounds = shell->bounds();
      const engine::Vector3 lo = box->center - box->size * 0.5f, hi = box->center + box->size * 0.5f;
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(bounds.min[axis], lo[axis], 0.02f) << "axis " << axis;
        EXPECT_NEAR(bounds.max[axis], hi[axis], 0.02f) << "axis " << axis;
      }
    }
  }
}

// Every arch is dark inside: a liner in the tyres' rubber stands inboard of each tyre and reaches
// above it, so the gap between tyre and arch shows a well, not the body's colour or the ground.
TEST(CarShapes, EveryArchHasADarkWellInboardOfItsTyre) {
  Built b;
  for (int i = 0; i < kCars; ++i) {
    SCOPED_TRACE(i + 1);
    engine::Transform* wells = b.cars[i]->transform().Find("WheelWells");
    ASSERT_NE(wells, nullptr);
    const auto* liner = wells->gameObject()->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(liner && liner->mesh);
    EXPECT_EQ(ClosedOutwards(*liner->mesh), "");
    for (const char* corner : {"WheelFL", "WheelFR", "WheelRL", "WheelRR"}) {
      SCOPED_TRACE(corner);
      engine::Transform* anchor = b.cars[i]->transform().Find(corner);
      ASSERT_NE(anchor, nullptr);
      engine::Transform* tire = anchor->Find("Tire");
      ASSERT_NE(tire, nullptr);
      const auto* tyre = tire->gameObject()->GetComponent<engine::MeshRenderer>();
      EXPECT_EQ(liner->sharedMaterial(), tyre->sharedMaterial()) << "the liner is rubber-dark";
      const engine::Bounds t = tyre->bounds();
      const float side = t.center().x > 0 ? 1.0f : -1.0f, innerFace = std::min(std::fabs(t.min.x), std::fabs(t.max.x));
      // Over the tyre's middle, inboard of it: the liner's highest point there.
      float top = -1.0f;
      for (const engine::Vector3& v : liner->mesh->positions) {
        const engine::Vector3 w = wells->TransformPoint(v);
        if (w.x * side > 0 && std::fabs(w.x) < innerFace && std::fabs(w.z - t.center().z) < 0.05f) top = std::max(top, w.y);
      }
      EXPECT_GT(top, t.max.y) << "no liner above the tyre: the arch's gap shows through the car";
    }
  }
}

// Seen from the side and from above, no two cars have the same outline: each height and width
// profile, along the car's own length, differs from every other car's somewhere by a tenth.
TEST(CarShapes, TheSixCarsDifferInOutline) {
  Built b;
  constexpr int kBins = 24;
  std::vector<std::array<float, 2 * kBins>> outlines;
  for (engine::GameObject* car : b.cars) {
    ASSERT_NE(car, nullptr);
    const engine::Mesh& shell = Built::Shell(car);
    const engine::Bounds box = shell.bounds();
    std::array<float, 2 * kBins> o{};
    for (const engine::Vector3& p : shell.positions) {
      int bin = std::clamp(static_cast<int>((p.z - box.min.z) / box.size().z * kBins), 0, kBins - 1);
      o[bin] = std::max(o[bin], (p.y - box.min.y) / box.size().y);
      o[kBins + bin] = std::max(o[kBins + bin], p.x / (box.size().x * 0.5f));
    }
    // Heights in metres count too: the hatchback and the van share a shape, not a size.
    for (int k = 0; k < kBins; ++k) o[k] *= box.size().y / 1.5f;
    outlines.push_back(o);
  }
  for (int i = 0; i < kCars; ++i)
    for (int j = i + 1; j < kCars; ++j) {
      float most = 0;
      for (int k = 0; k < 2 * kBins; ++k) most = std::max(most, std::abs(outlines[i][k] - outlines[j][k]));
      EXPECT_GT(most, 0.1f) << "cars " << i + 1 << " and " << j + 1;
    }
}

// The z where a ray along the car at (x, y) last leaves the shell towards `dir` (+1 the front).
std::optional<float> ShellFace(const engine::Mesh& m, float x, float y, float dir) {
  std::optional<float> best;
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const engine::Vector3 &a = m.positions[m.indices[t]], &b = m.positions[m.indices[t + 1]], &c = m.positions[m.indices[t + 2]];
    // Barycentric test in the XY plane, then the z on the triangle there.
    const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    if (std::abs(d) < 1e-9f) continue;
    const float u = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
    const float v = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
    if (u < 0 || v < 0 || u + v > 1) continue;
    const float z = u * a.z + v * b.z + (1 - u - v) * c.z;
    if (!best || z * dir > *best * dir) best = z;
  }
  return best;
}

// The lamps sit in the body: each lamp's lens stands at most 2.5 cm proud of the shell and not
// behind it, so a lit brake lamp shows and nothing floats before the car.
TEST(CarShapes, LampsSitInTheBodysFace) {
  Built b;
  for (int i = 0; i < kCars; ++i) {
    SCOPED_TRACE(i + 1);
    const engine::Mesh& shell = Built::Shell(b.cars[i]);
    int lamps = 0;
    for (const auto& child : b.cars[i]->children()) {
      const std::string& name = child->name();
      if (name.find("Light") == std::string::npos) continue;
      ++lamps;
      const engine::Vector3 p = child->transform().localPosition(), size = child->transform().localScale();
      const float dir = p.z > 0 ? 1.0f : -1.0f;
      std::optional<float> face = ShellFace(shell, p.x, p.y, dir);
      ASSERT_TRUE(face) << name << " is off the body";
      const float proud = (p.z + dir * size.z * 0.5f - *face) * dir;
      EXPECT_GE(proud, -0.004f) << name << " is buried in the body";
      EXPECT_LE(proud, 0.025f) << name << " floats before the body";
    }
    EXPECT_GE(lamps, 8);
  }
}

// Three rim designs per car, each a shape of its own that the four wheels of a set share; and a
// second car of a template shares the first one's shell, so a lot of them costs no extra draws.
TEST(CarShapes, RimSetsHaveTheirOwnDesignsAndCarsShareTheirShapes) {
  Built b;
  for (int i = 0; i < kCars; ++i) {
    SCOPED_TRACE(i + 1);
    const auto* look = b.cars[i]->GetComponent<CarAppearance>();
    ASSERT_GE(look->rims.size(), 3u);
    std::set<const engine::Mesh*> designs;
    for (const auto& r : look->rims) {
      const auto* mesh = r.FLeft->GetComponent<engine::MeshRenderer>()->mesh.get();
      ASSERT_TRUE(mesh->IsValid());
      EXPECT_EQ(mesh->subMeshCount(), 2) << "tyre, rim";
      EXPECT_TRUE(designs.insert(mesh).second) << r.name << " looks like another set";
      for (const auto* w : {&r.FRight, &r.RLeft, &r.RRight}) EXPECT_EQ((*w)->GetComponent<engine::MeshRenderer>()->mesh.get(), mesh);
    }
    const auto* tyre = look->DefaultTire[0]->GetComponent<engine::MeshRenderer>()->mesh.get();
    EXPECT_FALSE(designs.count(tyre)) << "the default wheel is plain";
  }
  engine::GameObject* twin = scenes::cars::LoadCar("Cars/Car", 2, {0, 0, 90}, engine::IdentityRotation());
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(&Built::Shell(twin), &Built::Shell(b.cars[2]));
}

// A template as version 1 wrote it still builds: the painted part is the body.
TEST(CarShapes, AVersionOneTemplateStillBuilds) {
  engine::testing::HeadlessWorld hw;
  auto parsed = scenes::cars::ParseCarTemplate(VersionOne(Read(1)), "Car1.json");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_FALSE(parsed->body);
  engine::GameObject* car = scenes::cars::BuildCar(hw.world(), *parsed);
  const auto* look = car->GetComponent<CarAppearance>();
  ASSERT_TRUE(look->CarBody);
  EXPECT_EQ(look->CarBody->name(), "Body");
  EXPECT_EQ(look->CarBody->GetComponent<engine::MeshRenderer>()->mesh->positions,
            engine::Mesh::RoundedBox({1.64f, 0.62f, 3.6f}, 0.18f, 3)->positions);
  EXPECT_EQ(look->rims.size(), 3u);
}

}  // namespace
