// --level MODE:N and --car N: parsed with their bounds, and a headless run writes the save record
// as the menus would before the mode scene opens.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

// Checks the two options first at the parser alone, then through a whole headless run whose save
// file is read back. The parser keeps level and car numbers as typed, starting at 1, while the
// save holds them starting at 0, so the two tests expect different numbers for the same kind of
// choice.
TEST(LevelOption, ParsesModeAndButtonNumberAndRefusesBadValuesInOneLine) {
  struct Good {
    const char* arg;
    int mode, n;
  } good[] = {{"starter:1", 0, 1}, {"arcade:20", 1, 20}, {"career:10", 2, 10}};
  for (const Good& g : good) {
    auto r = app::ParseCommandLine({"--level", g.arg, "--car", "3"});
    ASSERT_EQ(r.error(), "") << g.arg;
    EXPECT_EQ(*r->levelMode, g.mode);
    EXPECT_EQ(r->levelNumber, g.n);
    EXPECT_EQ(*r->carNumber, 3);
  }
  for (const char* bad : {"career:11", "starter:0", "arcade:21", "garage:1", "starter", "starter:x", ":3"}) {
    auto r = app::ParseCommandLine({"--level", bad});
    EXPECT_NE(r.error().find("--level"), std::string::npos) << bad;
    EXPECT_EQ(r.error().find('\n'), std::string::npos) << "one line";
  }
  for (const char* bad : {"0", "-1", "two"}) EXPECT_NE(app::ParseCommandLine({"--car", bad}).error().find("--car"), std::string::npos) << bad;
}

TEST(LevelOption, AHeadlessRunSavesModeLevelCarAndUnlockThenPlaysTheLevel) {
  engine::testing::TempDir dir;
  auto r = app::ParseCommandLine({"--headless", "--frames", "30", "--level", "arcade:3", "--car", "2"});
  ASSERT_EQ(r.error(), "");
  app::Options o = *r;
  o.dataDir = dir.path();
  ASSERT_EQ(app::Run(o), 0);
  std::ifstream in(dir.path() / "SaveFile.json");
  auto save = nlohmann::json::parse(in);
  EXPECT_EQ(save["CurrentMode"], 1);
  // Saved indexes start at 0: arcade:3 is stored as level 2, and car 2 as car 1.
  EXPECT_EQ(save["CurrentLevel"], 2);
  EXPECT_EQ(save["CurrentCar"], 1);
  EXPECT_EQ(save["ArcadeModeLevelUnlocked"], 2);

  // Set on the options directly, which bypasses the parser, so Run itself has to turn the number
  // down, with exit code 2 and a message naming the option.
  o.carNumber = 99;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(app::Run(o), 2) << "no car 99";
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("--car"), std::string::npos) << err;
}

}  // namespace
