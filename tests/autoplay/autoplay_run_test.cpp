// The whole game played headless from an empty data directory by taps and drives, as CI runs it
// (`parking --headless --autoplay all` with the short ad countdowns of short-ads.json): every
// mode to its cap, the coins the panels showed saved, twice the same report. Then a run that
// starts from progress, and one that cannot go where it was sent.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/CommandLine.h"
#include "autoplay/Autoplay.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

struct Outcome {
  int exit = -1;
  std::string printed;
  std::vector<nlohmann::json> steps;
  nlohmann::json summary;
  std::vector<std::string> events;  // analytics.jsonl
};

/// The data directory with the ad network's countdowns shortened, as CI sets it up.
void ShortAds(const std::filesystem::path& dir) {
  std::filesystem::copy_file(std::filesystem::path(PARKING_AUTOPLAY_TESTS_DIR) / "short-ads.json", dir / "settings.json",
                             std::filesystem::copy_options::overwrite_existing);
}

Outcome Play(const std::filesystem::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "--headless");
  auto parsed = app::ParseCommandLine(args);
  EXPECT_EQ(parsed.error(), "");
  app::Options o = *parsed;
  o.dataDir = dir;
  Outcome out;
  ::testing::internal::CaptureStdout();
  out.exit = app::Run(o);
  out.printed = ::testing::internal::GetCapturedStdout();
  std::istringstream lines(out.printed);
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(j.is_object()) << "not a JSON line: " << line;
    if (j.contains("summary")) out.summary = j;
    else out.steps.push_back(j);
  }
  std::ifstream log(dir / "analytics.jsonl");
  for (std::string line; std::getline(log, line);) out.events.push_back(nlohmann::json::parse(line)["event"]);
  return out;
}

#if defined(PARKING_AUTOPLAY_SANITIZED)
// Built with the sanitizers (unoptimised, some thirty times slower): starter alone, once.
constexpr const char* kModes = "starter";
constexpr int kLevels = 20;
const nlohmann::json kCaps = nlohmann::json::array({19, 0, 0});
constexpr bool kTwice = false;
#else
constexpr const char* kModes = "all";
constexpr int kLevels = 50;
const nlohmann::json kCaps = nlohmann::json::array({19, 19, 9});
constexpr bool kTwice = true;
#endif

/// The known unparked levels of the modes played.
std::vector<std::string> Unparked() {
  std::vector<std::string> out;
  std::ifstream in(std::filesystem::path(PARKING_AUTOPLAY_TESTS_DIR) / "unparked.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#' && (std::string(kModes) == "all" || line.rfind(kModes, 0) == 0)) out.push_back(line);
  return out;
}

std::vector<std::string> Actions(const Outcome& r) {
  std::vector<std::string> out;
  for (const auto& s : r.steps) out.push_back(s["action"]);
  return out;
}

TEST(AutoplayRun, TheWholeGameFromAnEmptyDirectoryTwiceTheSame) {
  engine::testing::TempDir first, second;
  ShortAds(first.path());
  ShortAds(second.path());
  Outcome a = Play(first.path(), {"--autoplay", kModes});
  ASSERT_TRUE(a.summary.is_object()) << a.printed;
  const nlohmann::json& s = a.summary;
  EXPECT_EQ(s["summary"], "complete");
  EXPECT_EQ(s["unlocked"], kCaps) << "every counter at its cap";

  // The levels the autopilot cannot park are skipped by the video and make the run fail; no
  // other problem may appear.
  const std::vector<std::string> unparked = Unparked();
  EXPECT_EQ(s["skipped"].get<std::vector<std::string>>(), unparked)
      << "a level that parks now leaves tests/autoplay/unparked.txt; one that no longer parks is a fault";
  std::vector<std::string> problems = s["problems"];
  std::erase_if(problems, [](const std::string& p) { return p.find("skipped by video") != std::string::npos; });
  if (!unparked.empty() && unparked.back() == "career 10")
    std::erase(problems, "career level 10 was never completed");
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(a.exit, unparked.empty() ? 0 : 1);
  EXPECT_EQ(s["levels"].get<size_t>() + unparked.size(), static_cast<size_t>(kLevels)) << "every level played once";

  // The garage: a look at the start; with the pay of starter, the next car, a paint by coins and
  // a rim by video, worn from arcade on (the end checks hold them to the save).
  const std::vector<std::string> actions = Actions(a);
  ASSERT_GE(actions.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(actions.begin() + 4, actions.begin() + 8),
            (std::vector<std::string>{"tap GarageBtn", "tap NextBtn", "tap PreBtn", "tap SelectBtn"}))
      << "the first visit looks at the next car's price and chooses the first";
  int bought = 0;
  if (std::string(kModes) == "all") {
    ASSERT_TRUE(s["bought"].is_object()) << s.dump();
    EXPECT_EQ(s["bought"]["car"], 2);
    EXPECT_GE(s["bought"]["paint"].get<int>(), 0);
    EXPECT_GE(s["bought"]["rim"].get<int>(), 2) << "a rim the car did not come with";
    bought = s["bought"]["coins"].get<int>();
    EXPECT_GT(bought, 0);
    for (const char* step : {"tap BuyBtn", "tap PaintCoinBtn", "tap RimVideoBtn", "rim unlocked by video"})
      EXPECT_NE(std::find(actions.begin(), actions.end(), step), actions.end()) << step;
  }

  // The coins the panels showed, each level once, less what the garage took, are what the file holds.
  EXPECT_EQ(s["coinsAtEnd"].get<int>(), s["shownTotals"].get<int>() - bought);
  int shown = 0, doubledSteps = 0;
  std::set<std::string> levels;
  for (const auto& step : a.steps) {
    if (step["action"] == "reward") shown += step["total"].get<int>();
    if (step["action"] == "reward doubled") {
      ++doubledSteps;
      shown += step["total"].get<int>() / 2;
    }
    if (step["action"] == "drive") {
      EXPECT_TRUE(levels.insert(step["mode"].get<std::string>() + " " + std::to_string(step["level"].get<int>())).second)
          << "driven twice: " << step.dump();
    }
    // An ad is closed only once its countdown has run out, a video only once it has paid.
    if (step["action"] == "close ad") {
      const std::string countdown = step["countdown"];
      EXPECT_TRUE(countdown == "You can close the ad" || countdown == "Reward earned") << step.dump();
    }
  }
  EXPECT_EQ(shown, s["shownTotals"].get<int>());
  EXPECT_EQ(doubledSteps, s["doubled"].get<int>());
  // Every third level of the game (starter 1 to 20, arcade 21 to 40, career 41 to 50) that
  // parked had its reward doubled: with every ad request filled, no video is missing.
  int thirds = 0;
  for (const auto& step : a.steps)
    if (step["action"] == "drive" && step["result"] == "complete") {
      const std::string mode = step["mode"];
      const int ordinal = step["level"].get<int>() + (mode == "arcade" ? 20 : mode == "career" ? 40 : 0);
      if (ordinal % 3 == 0) ++thirds;
    }
  EXPECT_GT(thirds, 0);
  EXPECT_EQ(s["doubled"].get<int>(), thirds) << "every third level's reward doubled by the video";
  EXPECT_EQ(std::count(a.events.begin(), a.events.end(), "ConcentAccepted"), 1);

  if (!kTwice) return;
  Outcome b = Play(second.path(), {"--autoplay", kModes});
  EXPECT_EQ(a.printed, b.printed) << "same input, same report";
  EXPECT_EQ(a.exit, b.exit);
}

TEST(AutoplayRun, ADirectoryWithProgressGoesOnFromThere) {
  engine::testing::TempDir dir;
  ShortAds(dir.path());
  // A player who has played starter up to level 19 by hand.
  Outcome before = Play(dir.path(), {"--level", "starter:19", "--autopilot"});
  ASSERT_EQ(before.exit, 0);
  Outcome a = Play(dir.path(), {"--autoplay", "starter"});
  std::vector<std::string> actions = Actions(a);
  auto firstLevel = std::find_if(actions.begin(), actions.end(), [](const std::string& x) { return x.rfind("tap StarterLevels/", 0) == 0; });
  ASSERT_NE(firstLevel, actions.end());
  EXPECT_EQ(*firstLevel, "tap StarterLevels/Level20") << "the next unlocked level";
  EXPECT_EQ(a.summary["levels"], 1);
  EXPECT_EQ(a.summary["unlocked"][0], 19);
  EXPECT_EQ(a.exit, 0) << a.summary.dump();
  EXPECT_EQ(a.summary["coinsAtEnd"].get<int>(), a.summary["coinsAtStart"].get<int>() + a.summary["shownTotals"].get<int>());

  // Played out: a further run has nothing left to play and says so at the menu.
  Outcome again = Play(dir.path(), {"--autoplay", "starter"});
  EXPECT_EQ(again.exit, 0) << again.summary.dump();
  EXPECT_EQ(again.summary["levels"], 0);
  EXPECT_EQ(Actions(again).back(), "done");
}

TEST(AutoplayRun, ALockedModeEndsTheRunAsFailed) {
  engine::testing::TempDir dir;
  ShortAds(dir.path());
  Outcome r = Play(dir.path(), {"--autoplay", "career"});
  EXPECT_EQ(r.exit, 1);
  EXPECT_EQ(r.summary["summary"], "failed");
  EXPECT_EQ(r.summary["problems"], nlohmann::json::array({"CareerBtn is locked"}));
}

TEST(AutoplayRun, TheCommandLineRefusesWhatWouldDriveTwice) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--autoplay", "everything"}, {"--autoplay", "--level", "starter:1"},
        {"--autoplay", "--autopilot", "--level", "starter:1"}, {"--autoplay", "--scene", "MainMenu"},
        {"--autoplay-shots", "shots"}, {"--headless", "--autoplay", "--autoplay-shots", "shots"}})
    EXPECT_FALSE(app::ParseCommandLine(args)) << args[0] << " " << args[1];
  auto plain = app::ParseCommandLine({"--autoplay", "--headless"});
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->autoplay, (std::vector<int>{0, 1, 2})) << "all by default";
  EXPECT_TRUE(plain->headless) << "an option after it is not taken for the modes";
}

}  // namespace
