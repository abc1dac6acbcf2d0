// The level checker on a small level of its own: broken on purpose one way at a time, each with
// the line a level author reads; the tool's exit status for a level that does not read, one with
// a problem and a clean one; the top-down map.
#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wunused-function"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuseless-cast"
#endif
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/engine/testing/HeadlessWorld.h"
#include "tools/levelcheck/LevelCheck.h"

// Loads a fixture level, edits copies of it as JSON, writes them to a temporary directory and
// compares what the checker says with exact text. Most tests call CheckLevel in process: a level
// that cannot be read comes back as an error, while one that reads but breaks a rule comes back as
// a report with lines in `problems`. The last test spawns the built tool instead and looks at its
// exit status and standard output. Messages begin with the level file's full path, so the expected
// text is put together from the same directory the level was written to.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Parses the file afresh on every call, so an edit made for one case cannot leak into the next.
Json Small() {
  std::ifstream in(fs::path(LEVELCHECK_FIXTURES) / "small.json");
  return Json::parse(in);
}

// GoogleTest builds a new fixture for each test, so the world, the directory and the car list are
// not shared between tests.
class LevelCheck : public ::testing::Test {
 protected:
  // The stream is a temporary that closes at the end of its statement, so the file is complete
  // before its path is returned. Writing the same name again replaces the earlier level.
  fs::path Write(const Json& j, const std::string& name = "Level.json") {
    fs::path file = dir.path() / name;
    std::ofstream(file) << j.dump(2);
    return file;
  }
  // Needs `cars` to have loaded, since it dereferences the result. It writes to Level.json each
  // time, so a second call in one test replaces the first level.
  engine::Result<levelcheck::Report> Check(const Json& j) {
    return levelcheck::CheckLevel(Write(j), *cars, hw.world());
  }

  engine::testing::HeadlessWorld hw;
  engine::testing::TempDir dir;
  // Kept as a Result, so that a test can assert on it and print the loader's reason.
  engine::Result<std::vector<levelcheck::Car>> cars = levelcheck::LoadCars(fs::path(PARKING_ASSETS_DIR) / "Cars");
};

TEST_F(LevelCheck, TheSmallLevelIsCleanAndMeasured) {
  ASSERT_TRUE(cars) << cars.error();
  ASSERT_EQ(cars->size(), 6u);
  EXPECT_EQ(cars->back().name, "Titan");
  auto r = Check(Small());
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->problems.empty()) << r->problems.front();
  const levelcheck::Measures& m = r->measures;
  EXPECT_EQ(m.hitAllowance, 3);
  // Half of what the 3.2 m bay leaves beside the Titan, 1.98 m wide: 0.61 m on each side.
  EXPECT_NEAR(m.baySpare, (3.2f - 1.98f) / 2, 1e-4f);
  EXPECT_EQ(m.movers, 1);
  EXPECT_EQ(m.zones, 1);
  // Straight up the middle, round nothing: about the 20 m between start and spot.
  EXPECT_NEAR(m.routeLength, 20.0f, 0.5f);
  ASSERT_FALSE(r->route.empty());
  // A route point is two-dimensional and its y holds the level's z, so the way runs from z -10 to
  // z 10.
  EXPECT_NEAR(r->route.front().y, -10.0f, 0.1f);
  EXPECT_NEAR(r->route.back().y, 10.0f, 0.1f);
}

/// One change to the small level and the line the checker must print for it.
struct Broken {
  const char* name;
  std::function<void(Json&)> edit;
  // The text after "<level file>: "; the test adds that prefix.
  const char* message;
};

TEST_F(LevelCheck, BrokenLevelsAreReportedWithWhatIsWrong) {
  // Obstacles are named by kind and index in the array. The fixture has three (cone 0, cone 1,
  // parkedCar 2), so a wall pushed onto the end is "wall 3"; adding an obstacle to small.json
  // would change these messages.
  const Broken cases[] = {
      {"start in a wall", [](Json& j) { j["obstacles"].push_back({{"kind", "wall"}, {"position", {0, 0, -10}}}); },
       "car 1 (Pebble) at the start stands in \"wall 3\""},
      {"start half off the ground", [](Json& j) { j["startPoint"]["position"] = {9.5, 0, -10}; },
       "car 1 (Pebble) runs off the ground at the start"},
      {"bay too small", [](Json& j) { j["parking"]["size"] = {2.2, 5.0}; },
       "the bay (2.20 x 5.00 m) is too small for car 2 (Courier), 1.74 x 4.30 m: it needs 2.24 x 4.70 m"},
      {"bay too short for the longest car", [](Json& j) { j["parking"]["size"] = {3.2, 5.8}; },
       "the bay (3.20 x 5.80 m) is too small for car 6 (Titan), 1.98 x 5.50 m: it needs 2.48 x 5.90 m"},
      {"a car parked in the spot", [](Json& j) { j["obstacles"][2]["position"] = {-1, 0, 10}; },
       "car 1 (Pebble) at the spot stands in \"parkedCar 2\""},
      {"spot walled in",
       [](Json& j) {
         // Four walls boxing in the spot at (0, 10): two along x at z 6 and 14.2, two turned by 90
         // degrees at x -4 and 4. The widest gap left at a corner is about 5 cm, far less than a
         // car needs.
         for (auto [x, z, yaw, length] : {std::tuple{0.0, 6.0, 0.0, 8.0}, std::tuple{0.0, 14.2, 0.0, 8.0},
                                          std::tuple{-4.0, 10.0, 90.0, 8.0}, std::tuple{4.0, 10.0, 90.0, 8.0}})
           j["obstacles"].push_back({{"kind", "wall"}, {"position", {x, 0, z}}, {"yaw", yaw}, {"size", {length, 1.6, 0.3}}});
         // Takes out the parked car, which stands next to the new wall at x -4. The walls were
         // appended, so index 2 is still the car here.
         j["obstacles"].erase(2);
       },
       "the spot cannot be reached from the start: no way keeps 1.04 m from every obstacle"},
      {"a parking volume as big as the bay", [](Json& j) { j["parking"]["triggerSize"] = {3.2, 1.6, 6.2}; },
       "the parking volume (3.20 x 6.20 m) reaches too far out of the bay's centre: at most 40% of the bay"},
      {"a cone past the walls", [](Json& j) { j["obstacles"][0]["position"] = {-10.5, 0, 0}; },
       "\"cone 0\" reaches out of the bounds"},
      {"an approach volume past the walls", [](Json& j) { j["animated"][0]["trigger"]["center"] = {0, 1, -15}; },
       "\"Approach 0\" reaches out of the bounds"},
      {"camera zones that overlap", [](Json& j) { j["cameraZones"].push_back({{"center", {0, 1.5, 5}}, {"size", {6, 3, 6}}}); },
       "\"CameraZone 0\" overlaps \"CameraZone 1\": camera zones must not overlap"},
      {"an animator that ignores \"active\"",
       [](Json& j) {
         // Every transition has to change: one left on "active" would keep the message from
         // appearing.
         for (auto& tr : j["animated"][0]["transitions"]) tr["parameter"] = "go";
       },
       "animated obstacle 0 has no transition on \"active\": the approach and the reset would not move it"},
      {"a mover as wide as the way",
       [](Json& j) {
         j["animated"][0]["size"] = {6.5, 1.0, 1.4};
         j["animated"][0]["position"] = {-3.5, 0.55, -3};
         j["animated"][0]["states"][1]["keys"][1]["position"] = {0.6, 0, 0};
         // These walls and the next pair narrow the way at z -3 to x -4.25 to 4.25, which is 8.5
         // m. The 6.5 m block leaves 2 m of that at most, under the 2.08 m that 1.04 m on both
         // sides takes.
         for (auto x : {-4.4, 4.4}) j["obstacles"].push_back({{"kind", "wall"}, {"position", {x, 0, -3}}, {"yaw", 90}, {"size", {4, 1.6, 0.3}}});
         for (auto x : {-7.0, 7.0}) j["obstacles"].push_back({{"kind", "wall"}, {"position", {x, 0, -3}}, {"size", {5.5, 1.6, 0.3}}});
       },
       "\"moving block 0\" frozen where it moves closes the way to the spot"},
      {"a mover that runs into a cone", [](Json& j) { j["animated"][0]["states"][1]["keys"][1]["position"] = {6.5, 0, 0}; },
       "\"moving block 0\" sweeps into \"cone 1\" and would freeze there"},
  };
  ASSERT_TRUE(cars) << cars.error();
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.name);
    Json j = Small();
    c.edit(j);
    auto r = Check(j);
    ASSERT_TRUE(r) << r.error();
    const std::string expected = (dir.path() / "Level.json").string() + ": " + c.message;
    // Looks for the whole line anywhere in the list, as one edit may cause further problems too.
    EXPECT_NE(std::find(r->problems.begin(), r->problems.end(), expected), r->problems.end())
        << "expected: " << expected << "\nfound:\n"
        << [&] {
             std::string all;
             for (auto& p : r->problems) all += p + "\n";
             return all;
           }();
  }
}

TEST_F(LevelCheck, ALevelThatDoesNotReadGivesTheLoadersMessage) {
  ASSERT_TRUE(cars) << cars.error();
  Json j = Small();
  // An unknown kind fails while the level is being read, so there is no report at all, only an
  // error giving the JSON path of the value.
  j["obstacles"][1]["kind"] = "statue";
  auto r = Check(j);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), (dir.path() / "Level.json").string() +
                           ": $.obstacles[1].kind: expected one of \"cone\", \"barrier\", \"wall\", \"kerb\", \"pillar\", "
                           "\"parkedCar\", \"block\", found \"statue\"");
}

TEST_F(LevelCheck, TheMapShowsTheBayTheTriggerAndTheStart) {
  auto r = Check(Small());
  ASSERT_TRUE(r) << r.error();
  fs::path png = dir.path() / "map.png";
  ASSERT_TRUE(levelcheck::WriteMap(*r, png));
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever the PNG holds, which is why `at` steps four bytes a pixel.
  unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr);
  // 8 pixels a metre and a border of 8: level (x, z) is pixel (8 + (x + 10) * 8, 8 + (15 - z) * 8).
  EXPECT_EQ(w, 20 * 8 + 16);
  EXPECT_EQ(h, 30 * 8 + 16);
  // For example (7, -5) is column 8 + 17 * 8 = 144 and row 8 + 20 * 8 = 168; rows count down from
  // z 15.
  auto at = [&](float x, float z) {
    const unsigned char* p = pixels + (size_t(8 + (15 - z) * 8) * size_t(w) + size_t(8 + (x + 10) * 8)) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  // The first point lies a little off the spot's centre, to miss the route drawn up to it.
  auto trigger = at(0.3f, 9.8f), parked = at(-3.4f, 10), road = at(7, -5);
  EXPECT_GT(trigger[1], 200) << "the parking volume is green (the route ends on its middle)";
  EXPECT_LT(trigger[0], 120);
  EXPECT_GT(parked[2], 150) << "a parked car is blue";
  EXPECT_LT(road[0], 100) << "the road is dark";
  stbi_image_free(pixels);
}

// The status stays -1 if the program could not be started or did not exit normally.
struct ToolRun {
  int status = -1;
  std::string out;
};

// Runs the tool to its end and returns its exit code and standard output, which goes through a
// file in `scratch`. Standard error is not captured.
ToolRun Levelcheck(const std::vector<std::string>& args, const fs::path& scratch) {
  std::vector<std::string> all{LEVELCHECK_TOOL};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers borrow from the strings in `all`, which must stay unchanged until the spawn.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const fs::path out = scratch / "out.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ToolRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // Waiting first means the output file is complete when it is read below.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(out);
  std::stringstream s;
  s << in.rdbuf();
  run.out = s.str();
  return run;
}

TEST_F(LevelCheck, TheToolExitsTwoOnALevelThatDoesNotReadOneOnAProblemAndZeroWhenClean) {
  Json unreadable = Small();
  unreadable["version"] = 3;
  Json walled = Small();
  walled["obstacles"].push_back({{"kind", "wall"}, {"position", {0, 0, -10}}});
  // Separate names let the three levels exist side by side.
  const fs::path good = Write(Small(), "Good.json"), bad = Write(unreadable, "Bad.json"), problem = Write(walled, "Walled.json");

  ToolRun clean = Levelcheck({good.string(), "--maps", (dir.path() / "maps").string()}, dir.path());
  EXPECT_EQ(clean.status, 0) << clean.out;
  // The line shows "Small" although the file is Good.json, whereas the map is named after the
  // file.
  EXPECT_NE(clean.out.find("ok   Small: hits 3, bay 3.2 x 6.2 m"), std::string::npos) << clean.out;
  EXPECT_TRUE(fs::exists(dir.path() / "maps" / "Good.png"));

  ToolRun one = Levelcheck({good.string(), problem.string()}, dir.path());
  EXPECT_EQ(one.status, 1) << one.out;
  EXPECT_NE(one.out.find(problem.string() + ": car 1 (Pebble) at the start stands in \"wall 3\""), std::string::npos) << one.out;

  // The unreadable level outranks the problem in the exit status, and does not stop the run: the
  // level after it is still checked and counted.
  ToolRun two = Levelcheck({good.string(), bad.string(), problem.string()}, dir.path());
  EXPECT_EQ(two.status, 2) << two.out;
  EXPECT_NE(two.out.find(bad.string() + ": $.version: expected a version from 1 to 2 (the ones this game reads), found 3"),
            std::string::npos)
      << two.out;
  EXPECT_NE(two.out.find("3 level templates, 1 unreadable, 1 with problems"), std::string::npos) << two.out;
}

}  // namespace
