// The autopilot parks the first level of each mode through the real game, by touches only, and
// does the same twice; its kept recordings, replayed with no autopilot, end in the same save.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

struct Outcome {
  int exit = -1;
  nlohmann::json report;  // the autopilot's line (null for a replay)
  nlohmann::json save;
};

Outcome Play(std::vector<std::string> args) {
  engine::testing::TempDir dir;
  args.insert(args.begin(), "--headless");
  auto parsed = app::ParseCommandLine(args);
  EXPECT_EQ(parsed.error(), "");
  app::Options o = *parsed;
  o.dataDir = dir.path();
  Outcome out;
  ::testing::internal::CaptureStdout();
  out.exit = app::Run(o);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  if (!printed.empty()) out.report = nlohmann::json::parse(printed, nullptr, false);
  std::ifstream in(dir.path() / "SaveFile.json");
  out.save = nlohmann::json::parse(in, nullptr, false);
  return out;
}

const char* const kModes[] = {"starter", "arcade", "career"};
const char* const kCounters[] = {"StarterModeLevelUnlocked", "ArcadeModeLevelUnlocked", "CarrerModeLevelUnlocked"};

TEST(AutopilotRun, ParksTheFirstLevelOfEachModeOnceAndTwiceTheSame) {
  for (int mode = 0; mode < 3; ++mode) {
    const std::string level = std::string(kModes[mode]) + ":1";
    Outcome a = Play({"--level", level, "--car", "1", "--autopilot"});
    ASSERT_TRUE(a.report.is_object()) << level;
    EXPECT_EQ(a.exit, 0) << a.report.dump();
    EXPECT_EQ(a.report["result"], "complete") << level;
    EXPECT_EQ(a.report["completions"], 1) << level;
    EXPECT_LT(a.report["hits"].get<int>(), a.report["allowed"].get<int>()) << level;
    EXPECT_GT(a.report["parkSeconds"].get<double>(), 3.0) << "the preview and the drive take game time";
    const int coins = a.save["UserCoins"].get<int>();
    EXPECT_GE(coins, 1100) << level;
    EXPECT_LE(coins, 1998) << level;
    EXPECT_EQ(a.save[kCounters[mode]], 1) << level << ": the next level unlocked once";

    Outcome b = Play({"--level", level, "--car", "1", "--autopilot"});
    a.report.erase("planMs");
    b.report.erase("planMs");
    EXPECT_EQ(a.report, b.report) << "same input, same run";
    EXPECT_EQ(a.save["UserCoins"], b.save["UserCoins"]);
  }
}

// The manoeuvres the first levels do not ask for, each parked by touches with hits to spare:
// backing straight into a bay between parked cars (the largest car), the multi-storey's long way
// round to a bay between pillars, and, with the gear gone to R, backing into a slanted carport
// and down a slanted spur (the smallest car, which could nose into a plain bay), backing down a
// dead-end aisle under a barrier, and a parallel spot backed into by the largest car.
TEST(AutopilotRun, ParksTheReverseAndParallelLevels) {
  struct Case {
    const char* level;
    const char* car;
    bool reverses;
  };
  const Case cases[] = {{"starter:5", "6", true},  {"career:7", "1", false}, {"starter:15", "1", true},
                        {"starter:18", "1", true}, {"arcade:8", "6", true},  {"career:4", "6", true}};
  for (const Case& c : cases) {
    Outcome a = Play({"--level", c.level, "--car", c.car, "--autopilot"});
    ASSERT_TRUE(a.report.is_object()) << c.level;
    EXPECT_EQ(a.exit, 0) << a.report.dump();
    EXPECT_EQ(a.report["result"], "complete") << c.level;
    EXPECT_LT(a.report["hits"].get<int>(), a.report["allowed"].get<int>()) << c.level;
    if (c.reverses) {
      EXPECT_GE(a.report["reverseMoves"].get<int>(), 1) << c.level << " car " << c.car << ": the gear went to R";
    }
  }
}

// Every car, not only the shortest and the longest: the middle cars (4.3 to 4.9 m) cross the
// sliding blocks of arcade 4, 12 and career 9 on the side the block leaves open, and a car that
// creeps against a pillar with the gas held (arcade 9, car 5) backs off instead of pushing its
// hits away.
TEST(AutopilotRun, MiddleCarsParkTheBlockLevelsAndBackOffAPillar) {
  struct Case {
    const char* level;
    const char* car;
  };
  const Case cases[] = {{"arcade:4", "2"}, {"arcade:4", "5"}, {"arcade:12", "3"}, {"arcade:18", "2"},
                        {"career:9", "2"}, {"career:9", "5"}, {"arcade:9", "5"}};
  for (const Case& c : cases) {
    Outcome a = Play({"--level", c.level, "--car", c.car, "--autopilot"});
    ASSERT_TRUE(a.report.is_object()) << c.level << " car " << c.car;
    EXPECT_EQ(a.exit, 0) << a.report.dump();
    EXPECT_EQ(a.report["result"], "complete") << c.level << " car " << c.car;
    EXPECT_EQ(a.report["completions"], 1) << c.level << " car " << c.car;
    EXPECT_LT(a.report["hits"].get<int>(), a.report["allowed"].get<int>()) << c.level << " car " << c.car;
  }
}

TEST(AutopilotRun, KeptRecordingsReplayToTheSameEnd) {
  for (int mode = 0; mode < 3; ++mode) {
    const std::string level = std::string(kModes[mode]) + ":1";
    const std::string recording = std::string(PARKING_AUTOPILOT_TESTS_DIR) + "/" + kModes[mode] + "1_autopilot.jsonl";
    Outcome live = Play({"--level", level, "--car", "1", "--autopilot"});
    Outcome replay = Play({"--level", level, "--car", "1", "--replay-input", recording});
    EXPECT_EQ(replay.exit, 0) << recording;
    EXPECT_TRUE(replay.report.is_null()) << "a replay prints no report";
    ASSERT_TRUE(replay.save.is_object()) << recording;
    EXPECT_EQ(replay.save["UserCoins"], live.save["UserCoins"]) << level << ": the same reward, so the same completion";
    EXPECT_EQ(replay.save[kCounters[mode]], 1) << level;
    EXPECT_EQ(replay.save["CurrentLevel"], 0) << level << ": Next was not pressed";
  }
}

TEST(AutopilotRun, NeedsALevelAndCannotDriveAReplay) {
  EXPECT_NE(app::ParseCommandLine({"--autopilot"}).error().find("--level"), std::string::npos);
  EXPECT_NE(app::ParseCommandLine({"--autopilot", "--level", "starter:1", "--replay-input", "x.jsonl"}).error().find("--replay-input"),
            std::string::npos);
}

}  // namespace
