// Level templates: every shipped level reads and builds into what the game relies on (start and
// end points, the parking spot's three children, animated obstacles listed and disabled, the
// triggers); obstacle meshes are shared by kind and size; a broken template is refused with one
// line naming the file, the JSON path and what was expected.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "levelplay/LevelPlay.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/levels/LevelTemplate.h"

namespace {

using Json = nlohmann::ordered_json;
using scenes::levels::ParseLevelTemplate;

// Takes the path without its extension, the same string Resources::Load gets, so one entry of
// kLevels serves both. A file that is absent or not JSON makes the parse throw, which fails the
// test that called.
Json Read(const std::string& path) {
  std::ifstream in(std::string(PARKING_ASSETS_DIR) + "/" + path + ".json");
  return Json::parse(in);
}

// Kept by hand: a level is covered by the build test below only once its path is here. The kerb
// test walks the folder instead.
const char* kLevels[] = {"Levels/Starter/Level1", "Levels/Starter/Level2", "Levels/Starter/Level3",
                         "Levels/Arcade/Level1",  "Levels/Arcade/Level2",  "Levels/Arcade/Level3",
                         "Levels/Career/Level1",  "Levels/Career/Level2",  "Levels/Career/Level3"};

// Each level goes the way the game takes, loaded by path and instantiated, and is then compared
// with its own JSON. An ASSERT that fails ends the whole test, so the levels after it go
// unchecked; the trace names the one that failed.
TEST(LevelTemplates, EveryLevelBuildsWithWhatTheGameNeeds) {
  engine::testing::HeadlessWorld hw;
  // Comes before the first Load. The tests that call ParseLevelTemplate and BuildLevel directly do
  // without it.
  scenes::levels::RegisterLevelKind();
  for (const char* path : kLevels) {
    SCOPED_TRACE(path);
    auto resource = engine::Resources::Load(path);
    ASSERT_NE(resource, nullptr);
    engine::GameObject* level = engine::Instantiate(*resource);
    ASSERT_NE(level, nullptr) << "see the error line in the log";
    EXPECT_FALSE(level->activeSelf()) << "stored inactive until the car is placed";
    auto* data = level->GetComponent<levelplay::LevelData>();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->startPoint);
    ASSERT_TRUE(data->endPoint);
    EXPECT_GT(data->hitAllowance, 0);
    engine::Transform& spot = data->endPoint->transform();
    // An ASSERT, because the child indices below rest on this order: 0 is the bay with its
    // trigger, 1 the parked effect, 2 the sign. Child 3, the marker, is only counted.
    ASSERT_EQ(spot.childCount(), 4) << "bay, parked effect, sign, marker";
    engine::GameObject* bay = spot.GetChild(0)->gameObject();
    EXPECT_NE(bay->GetComponent<levelplay::LevelPassedTrigger>(), nullptr);
    ASSERT_NE(bay->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_TRUE(bay->GetComponent<engine::BoxCollider>()->isTrigger);
    EXPECT_FALSE(spot.GetChild(1)->gameObject()->activeSelf()) << "the parked effect waits";
    EXPECT_EQ(spot.GetChild(2)->gameObject()->name(), "Sign");
    // The level is still inactive here, so the search has to be told (true) to take in inactive
    // objects; the same goes for the searches below.
    EXPECT_GT(level->GetComponentsInChildren<levelplay::OnHit>(true).size(), 4u);
    // The raw JSON is read again so that the expected counts come from the file itself and not
    // from the parser under test. A section left out counts as zero.
    Json j = Read(path);
    size_t animated = j.contains("animated") ? j["animated"].size() : 0;
    // One entry for each animated obstacle. A level with none has an empty list, and the loop
    // below then has nothing to check.
    EXPECT_EQ(data->objects.size(), animated);
    for (const auto& a : data->objects) {
      ASSERT_TRUE(a);
      EXPECT_FALSE(a->enabled()) << "barriers start disabled";
      // The part on the arm is the body, and carries the mesh a hit blinks red.
      engine::Transform* part = a->transform().GetChild(0);
      ASSERT_NE(part, nullptr);
      // Kinematic, so the part goes where its animation puts it and is not pushed about by forces.
      EXPECT_TRUE(part->gameObject()->GetComponent<engine::Rigidbody>()->isKinematic());
      EXPECT_NE(part->gameObject()->GetComponent<engine::MeshRenderer>(), nullptr);
      EXPECT_NE(part->gameObject()->GetComponent<levelplay::OnHit>(), nullptr);
    }
    // Counted over the whole level, wherever the component sits: as many barriers as the template
    // has animated entries.
    EXPECT_EQ(level->GetComponentsInChildren<levelplay::ActivePoleBarrier>(true).size(), animated);
    size_t seeThrough = j.contains("transparent") ? j["transparent"].size() : 0;
    size_t zones = j.contains("cameraZones") ? j["cameraZones"].size() : 0;
    EXPECT_EQ(level->GetComponentsInChildren<levelplay::Transparent>(true).size(), seeThrough);
    EXPECT_EQ(level->GetComponentsInChildren<levelplay::ChangeCameraZoom>(true).size(), zones);
    EXPECT_GT(animated + seeThrough + zones + 1, 0u);
  }
  // One world serves all the levels, so an error logged by any of them fails here. This is outside
  // the loop, where no trace names the level; the log line has to tell.
  EXPECT_EQ(hw.log().Count(engine::LogLevel::Error), 0);
}

// Builds one template twice in one world, so sharing is tested within a level and between two.
TEST(LevelTemplates, ObstaclesOfOneKindAndSizeShareOneMesh) {
  engine::testing::HeadlessWorld hw;
  auto t = ParseLevelTemplate(Read("Levels/Starter/Level1"), "Level1.json");
  ASSERT_TRUE(t) << t.error();
  engine::GameObject* a = scenes::levels::BuildLevel(hw.world(), *t);
  engine::GameObject* b = scenes::levels::BuildLevel(hw.world(), *t);
  // Holds addresses, not contents: two equal meshes built separately would count as two and fail
  // the test.
  std::set<const engine::Mesh*> cones;
  size_t count = 0;
  // Cones are found through their OnHit, so one that counts no hits is not seen. Searching
  // backwards from position 0 can match only at the start of the name: "cone 2" passes, "big cone"
  // does not.
  for (engine::GameObject* level : {a, b})
    for (auto* hit : level->GetComponentsInChildren<levelplay::OnHit>(true))
      if (hit->gameObject()->name().rfind("cone", 0) == 0) {
        cones.insert(hit->gameObject()->GetComponent<engine::MeshRenderer>()->mesh.get());
        ++count;
      }
  // Counts both builds together. The same template gives the same cones each time, so five in it
  // make 10 and fail, while six make 12 and pass.
  EXPECT_GT(count, 10u);
  EXPECT_EQ(cones.size(), 1u) << "one cone mesh for every cone of both levels";
}

// Kerbs, the lot's own round its edge and the template's kerb obstacles alike, are solid and
// never count a hit: they are the edge of the way, not something in it.
TEST(LevelTemplates, KerbsAreSolidAndCountNoHit) {
  engine::testing::HeadlessWorld hw;
  size_t kerbs = 0, kerbObstacles = 0;
  // Takes each mode's folder, then the files in it. Whatever lies directly in Levels must be a
  // folder, since iterating over a plain file throws.
  for (const auto& dir : std::filesystem::directory_iterator(std::string(PARKING_ASSETS_DIR) + "/Levels"))
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      if (file.path().extension() != ".json") continue;
      SCOPED_TRACE(file.path().string());
      std::ifstream in(file.path());
      // The full path is given as the file's name, so a refused template says which one it was.
      auto t = ParseLevelTemplate(Json::parse(in), file.path().string());
      ASSERT_TRUE(t) << t.error();
      engine::GameObject* level = scenes::levels::BuildLevel(hw.world(), *t);
      for (auto* renderer : level->GetComponentsInChildren<engine::MeshRenderer>(true)) {
        engine::GameObject* g = renderer->gameObject();
        // Case and the space tell the two apart: "Kerb" in full is the lot's edge, while "kerb 3"
        // is an obstacle from the template. Renaming either in the builder means changing this
        // line too.
        const bool edge = g->name() == "Kerb", obstacle = g->name().rfind("kerb ", 0) == 0;
        if (!edge && !obstacle) continue;
        (edge ? kerbs : kerbObstacles) += 1;
        auto* box = g->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr) << g->name();
        EXPECT_FALSE(box->isTrigger);
        // Both heights are in the object's own space, so where the kerb stands does not matter. A
        // box centred at 0.1 and 0.2 high has its top at 0.1 + 0.2 * 0.5 = 0.2, and the mesh must
        // end there as well.
        EXPECT_NEAR(box->center.y + box->size.y * 0.5f, renderer->mesh->bounds().max.y, 1e-3f) << "as high as it looks";
        EXPECT_EQ(g->GetComponent<levelplay::OnHit>(), nullptr) << g->name() << " counts hits";
      }
      // The world outlives each level, so the level is removed at once and they do not pile up.
      // The renderers collected above go with it and must not be used after this.
      engine::DestroyImmediate(level);
    }
  // The loop skips whatever is not named as a kerb, so without these two counts a changed name
  // would let the test pass with nothing checked.
  EXPECT_GT(kerbs, 0u);
  EXPECT_GT(kerbObstacles, 0u) << "some level has kerb obstacles to check";
}

/// A change to a good template and the message it must give.
struct Broken {
  // Shown in the trace when the row fails.
  const char* name;
  // Changes its own copy of the good template in place, and may replace it altogether, as the
  // first row does.
  std::function<void(Json&)> edit;
  // The whole line, compared word for word.
  const char* message;
};

// One fault to a row, and the parser must name exactly that one. The rows for version 1 also turn
// the animated obstacle into a barrier, a kind that version knows, so that it is not what gets
// refused.
TEST(LevelTemplates, BrokenTemplatesAreRefusedWithFilePathAndWhatWasExpected) {
  // Braces follow the JSON library's rule: a list made up of pairs that start with a string
  // becomes an object, any other an array. So the decor rows, with one more pair of braces round
  // the object, make an array of one prop. Messages that list the kinds must change when a kind is
  // added.
  const Broken cases[] = {
      {"not an object", [](Json& j) { j = Json::array(); }, "L.json: $: expected an object, found []"},
      {"wrong kind", [](Json& j) { j["kind"] = "car"; }, "L.json: $.kind: expected \"level\", found \"car\""},
      {"newer version", [](Json& j) { j["version"] = 3; }, "L.json: $.version: expected a version from 1 to 2 (the ones this game reads), found 3"},
      {"unknown member", [](Json& j) { j["obstacle"] = Json::array(); }, "L.json: $.obstacle: unknown member"},
      {"missing start", [](Json& j) { j.erase("startPoint"); }, "L.json: $.startPoint: missing"},
      {"start off the ground", [](Json& j) { j["startPoint"]["position"] = {90, 0, 0}; },
       "L.json: $.startPoint.position: expected a point on the ground (within half the ground's size of the origin), found [90,0,0]"},
      {"unknown obstacle kind", [](Json& j) { j["obstacles"][0]["kind"] = "statue"; },
       "L.json: $.obstacles[0].kind: expected one of \"cone\", \"barrier\", \"wall\", \"kerb\", \"pillar\", \"parkedCar\", "
       "\"block\", \"boomBarrier\", \"bollard\", \"fence\", \"planter\", \"tree\", \"lampPost\", \"building\", found \"statue\""},
      {"a prop kind in version 1", [](Json& j) { j["version"] = 1; j["obstacles"][0]["kind"] = "tree"; j["animated"][0]["kind"] = "barrier"; },
       "L.json: $.obstacles[0].kind: expected one of \"cone\", \"barrier\", \"wall\", \"kerb\", \"pillar\", \"parkedCar\", "
       "\"block\" (version 1 of the format; \"tree\" needs version 2), found \"tree\""},
      {"decor prop in version 1", [](Json& j) { j["version"] = 1; j["animated"][0]["kind"] = "barrier"; j["decor"] = {{{"kind", "tree"}, {"position", {0, 0, 0}}}}; },
       "L.json: $.decor[0].kind: unknown member"},
      {"unknown decor prop", [](Json& j) { j["decor"] = {{{"kind", "statue"}, {"position", {0, 0, 0}}}}; },
       "L.json: $.decor[0].kind: expected one of \"cone\", \"barrier\", \"wall\", \"kerb\", \"pillar\", \"parkedCar\", "
       "\"block\", \"boomBarrier\", \"bollard\", \"fence\", \"planter\", \"tree\", \"lampPost\", \"building\", found \"statue\""},
      {"typo in a decor prop", [](Json& j) { j["decor"] = {{{"kind", "tree"}, {"position", {0, 0, 0}}, {"colour", {1, 1, 1}}}}; },
       "L.json: $.decor[0].colour: unknown member"},
      {"typo in an obstacle", [](Json& j) { j["obstacles"][1]["positon"] = {0, 0, 0}; }, "L.json: $.obstacles[1].positon: unknown member"},
      {"mass on a static obstacle", [](Json& j) { j["obstacles"][0] = {{"kind", "wall"}, {"position", {0, 0, 0}}, {"mass", 3}}; },
       "L.json: $.obstacles[0].mass: expected no mass on a static obstacle (\"dynamic\": true first), found 3"},
      {"hit allowance zero", [](Json& j) { j["hitAllowance"] = 0; }, "L.json: $.hitAllowance: expected a whole number from 1 to 99, found 0"},
      {"onHit not a flag", [](Json& j) { j["obstacles"][0]["onHit"] = "yes"; }, "L.json: $.obstacles[0].onHit: expected true or false, found \"yes\""},
      {"trigger bigger than the bay", [](Json& j) { j["parking"] = {{"size", {3, 6}}, {"triggerSize", {4, 2, 2}}}; },
       "L.json: $.parking.triggerSize: expected a volume that fits in the bay ($.parking.size), found [4,2,2]"},
      {"animation keys out of order",
       [](Json& j) { j["animated"][0]["states"][1]["keys"][1]["time"] = 0; },
       "L.json: $.animated[0].states[1].keys[1].time: expected a time after the key before, found 0"},
      {"transition to no state", [](Json& j) { j["animated"][0]["transitions"][0]["to"] = "Gone"; },
       "L.json: $.animated[0].transitions[0].to: expected the name of a state of this obstacle, found \"Gone\""},
      {"animated without states", [](Json& j) { j["animated"][0]["states"] = Json::array(); },
       "L.json: $.animated[0].states: expected an array of 1 to 8 entries, found []"},
      {"zone without size", [](Json& j) { j["cameraZones"][0].erase("size"); }, "L.json: $.cameraZones[0].size: missing"},
      {"colour out of range", [](Json& j) { j["ground"]["color"] = {2, 0, 0}; },
       "L.json: $.ground.color[0]: expected a number from 0 to 1, found 2"},
      {"decor shape", [](Json& j) { j["decor"] = {{{"shape", "sphere"}, {"position", {0, 0, 0}}, {"size", {1, 1, 1}}, {"color", {1, 1, 1}}}}; },
       "L.json: $.decor[0].shape: expected one of \"box\", \"cylinder\", \"cone\", \"plane\", found \"sphere\""},
  };
  // The edits reach into this level's second obstacle, its first animated obstacle's second state
  // and first transition, and its first camera zone. Another level must have them too: indexing
  // past the end of a mutable JSON array adds nulls instead of failing, and the row would then
  // test something else.
  const Json good = Read("Levels/Starter/Level3");
  // Must pass unedited, or the rows could be refused for a fault that was there before.
  ASSERT_TRUE(ParseLevelTemplate(good, "L.json"));
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    Json j = good;
    c.edit(j);
    auto r = ParseLevelTemplate(j, "L.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.message);
  }
}

TEST(LevelTemplates, ABrokenTemplateBuildsNothingAndSaysWhy) {
  // Declared before the world that reads from it, so it is destroyed after it.
  engine::testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "Levels" / "Starter");
  Json j = Read("Levels/Starter/Level1");
  // Only the first number is wrong: 5 is below the least allowed, 10, while 40 is within 10 to
  // 1000. The message therefore points at size[0].
  j["ground"]["size"] = {5, 40};
  // The unnamed stream closes at the end of this statement, so the file is complete before
  // anything loads it.
  std::ofstream(assets.path() / "Levels" / "Starter" / "Level1.json") << j.dump();
  engine::testing::HeadlessWorld::Options o;
  // The settings and the template have to be in the folder before the world is made from these
  // options.
  engine::testing::CopyShippedSettings(assets.path());
  o.assetsDir = assets.path();
  engine::testing::HeadlessWorld hw(o);
  scenes::levels::RegisterLevelKind();
  auto resource = engine::Resources::Load("Levels/Starter/Level1");
  // Loading by path still gives a resource for a broken template; the refusal shows when it is
  // instantiated, which returns null.
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(engine::Instantiate(*resource), nullptr);
  EXPECT_TRUE(hw.log().Contains("$.ground.size[0]: expected a number from 10 to 1000", engine::LogLevel::Error));
  // A shipped level that does not read ends the run (exit 2), as a broken car does.
  EXPECT_NE(hw.world().assetFailure().find("$.ground.size[0]"), std::string::npos) << hw.world().assetFailure();
}

}  // namespace
