// The game's command line, parsed and as a whole process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

// One long command line covers most options. Others are parsed separately because they exclude
// each other: --frames does not go with --seconds, nor --headless with --screenshot, as the table
// of bad options shows.
TEST(CommandLine, GoodOptions) {
  auto r = app::ParseCommandLine({"--data-dir", "/tmp/x", "--scene", "MainMenu", "--frames", "90",
                                  "--screenshot", "shot.png", "--seed", "42", "--window", "1920x1080", "--fullscreen"});
  // Comparing the message instead of testing `r` shows the parser's reason on failure, and the
  // ASSERT stops before `r->` is used on a failed result.
  ASSERT_EQ(r.error(), "");
  EXPECT_EQ(r->dataDir->string(), "/tmp/x");
  EXPECT_EQ(r->scene, "MainMenu");
  EXPECT_FALSE(r->headless);
  EXPECT_TRUE(app::ParseCommandLine({"--headless", "--frames", "3"})->headless);
  EXPECT_EQ(*r->frames, 90);
  EXPECT_EQ(r->screenshot->string(), "shot.png");
  EXPECT_EQ(*r->seed, 42u);
  EXPECT_EQ(r->windowWidth, 1920);
  EXPECT_EQ(r->windowHeight, 1080);
  EXPECT_TRUE(r->fullscreen);
  EXPECT_EQ(r->fps, 60) << "the default frame cap";
  EXPECT_FALSE(r->quality.has_value()) << "the setting decides";
  EXPECT_DOUBLE_EQ(*app::ParseCommandLine({"--seconds", "2.5"})->seconds, 2.5);
  // Zero is a valid --fps, unlike -1, which is refused; --seconds, in contrast, does not accept 0.
  auto capped = app::ParseCommandLine({"--fps", "0", "--quality", "low"});
  ASSERT_TRUE(capped) << capped.error();
  EXPECT_EQ(capped->fps, 0);
  EXPECT_EQ(capped->quality, app::QualityChoice::Low);
  auto layout = app::ParseCommandLine({"--ui-tree", "tree.json", "--safe-area", "90,0,120,40"});
  ASSERT_TRUE(layout) << layout.error();
  EXPECT_EQ(layout->uiTree->string(), "tree.json");
  EXPECT_EQ(*layout->safeArea, (std::array<int, 4>{90, 0, 120, 40}));
}

TEST(CommandLine, BadOptionsNameTheProblem) {
  // Each row pairs arguments with a fragment the error must contain, not the full message, so the
  // wording can change without touching the table. The fragment is mostly the bad value, or the
  // option when its value is missing or empty. "5x" shows that a number must fill the whole
  // argument, and "10x10" that a well-formed window size can still be refused.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--frames"}, "--frames"},
      {{"--frames", "ten"}, "ten"},
      {{"--frames", "-3"}, "-3"},
      {{"--frames", "5x"}, "5x"},
      {{"--seconds", "nan"}, "nan"},
      {{"--seconds", "0"}, "0"},
      {{"--window", "1280"}, "1280"},
      {{"--window", "10x10"}, "10x10"},
      {{"--seed", "-1"}, "-1"},
      {{"--data-dir", ""}, "--data-dir"},
      {{"--frames", "5", "--seconds", "1"}, "--seconds"},
      // A forgotten value: the next option is not taken as the value.
      {{"--scene", "--headless"}, "--headless"},
      {{"--data-dir", "--frames", "3"}, "--frames"},
      {{"--screenshot", "--headless"}, "not the option"},
      {{"--fps", "-1"}, "-1"},
      {{"--fps", "fast"}, "fast"},
      {{"--quality", "ultra"}, "ultra"},
      {{"--ui-tree", ""}, "--ui-tree"},
      {{"--safe-area", "90,0,120"}, "90,0,120"},
      {{"--safe-area", "90,0,120,40,5"}, "90,0,120,40,5"},
      {{"--safe-area", "-1,0,0,0"}, "-1,0,0,0"},
      {{"--safe-area", "a,b,c,d"}, "a,b,c,d"},
      // Headless draws nothing, so a screenshot is refused before the run, not after it.
      {{"--headless", "--screenshot", "shot.png"}, "--headless"},
      {{"--screenshot", "shot.png", "--headless"}, "--screenshot"},
      // The final frame is a headless run's picture; a window has its screenshot.
      {{"--final-frame", "final.png"}, "--final-frame"},
      {{"--headless", "--final-frame", ""}, "--final-frame"},
  };
  for (const auto& [args, mention] : cases) {
    auto r = app::ParseCommandLine(args);
    // A row that is wrongly accepted ends the test, and the rows after it are not tried; a message
    // without its fragment is only noted and the loop goes on.
    ASSERT_FALSE(r) << args[0];
    EXPECT_NE(r.error().find(mention), std::string::npos) << args[0] << " -> " << r.error();
    EXPECT_EQ(r.error().find('\n'), std::string::npos);
  }
}

// The order is the command line, PARKING_DATA_DIR, XDG_DATA_HOME, then HOME. Each source is tested
// while a stronger one is absent, so the variables must be unset in this sequence.
// PARKING_DATA_DIR is used as given, while the two shared locations get a `parking` folder of
// their own.
TEST(CommandLine, DataDirectoryOrder) {
  setenv("PARKING_DATA_DIR", "/tmp/from-env", 1);
  EXPECT_EQ(app::ResolveDataDir(std::filesystem::path("/tmp/cli")), "/tmp/cli");
  EXPECT_EQ(app::ResolveDataDir(std::nullopt), "/tmp/from-env");
  unsetenv("PARKING_DATA_DIR");
  setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(app::ResolveDataDir(std::nullopt), "/tmp/xdg/parking");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(app::ResolveDataDir(std::nullopt), "/home/player/.local/share/parking");
}

// Runs the built game through the shell with its output dropped and returns the exit code. `args`
// is pasted in unquoted, so the shell splits it at spaces and a path inside it must not contain
// any.
int RunGame(const std::string& args) {
  std::string cmd = std::string(PARKING_BINARY) + " " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  // WEXITSTATUS means something only after WIFEXITED; any other ending, or a shell that could not
  // be started, becomes -1, which no test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executable, HeadlessRunsAndBadOptionsExitTwo) {
  engine::testing::TempDir dir;
  // The leading space lets this be appended directly to any list of options.
  std::string data = " --data-dir " + dir.path().string();
  EXPECT_EQ(RunGame("--headless --frames 30" + data), 0);
  // Half a second at the fixed 60 frames a second is 30 frames, the same length as the run above.
  EXPECT_EQ(RunGame("--headless --seconds 0.5" + data), 0);
  EXPECT_EQ(RunGame("--headless --frames 3 --scene NoSuchScene" + data), 2);
  EXPECT_EQ(RunGame("--no-such-option"), 2);
  EXPECT_EQ(RunGame("--frames zero"), 2);
  // Every scene the help lists opens, the mode scenes too (by name and through --level).
  for (const char* scene : {"Splash", "MainMenu", "TestDrive", "Demo", "StarterMode", "ArcadeMode", "CarrerMode"})
    EXPECT_EQ(RunGame(std::string("--headless --frames 3 --scene ") + scene + data), 0) << scene;
  EXPECT_EQ(RunGame("--headless --frames 3 --level arcade:2" + data), 0);
}

// A plain start plays the splash and the loading bar into the menu; --ui-tree writes what it
// shows at the end, inside the simulated --safe-area.
TEST(Executable, AStartReachesTheMenuAndTheUiTreeSaysWhatItShows) {
  engine::testing::TempDir dir;
  const std::filesystem::path tree = dir.path() / "tree.json";
  ASSERT_EQ(RunGame("--headless --frames 60 --safe-area 100,0,80,20 --ui-tree " + tree.string() + " --data-dir " +
                    (dir.path() / "data").string()),
            0);
  const std::string json = engine::Files::ReadAll(tree).value_or("");
  // An empty text here means the tree was not written or not readable; stopping now gives a plain
  // failure where json::parse would throw.
  ASSERT_FALSE(json.empty());
  nlohmann::json t = nlohmann::json::parse(json);
  EXPECT_EQ(t["window"], nlohmann::json::array({1280, 720}));
  // The option gives insets, the tree a rectangle: x 100, y 0, width 1280 - 100 - 80 = 1100 and
  // height 720 - 0 - 20 = 700.
  EXPECT_EQ(t["safeArea"], nlohmann::json::array({100, 0, 1100, 700}));
  // Returns the first widget whose path ends in `suffix`, or a JSON null. Only the tail is
  // matched, so the parents above may change; the leading slash in the suffix makes the match
  // begin at a whole path element.
  auto find = [&](const std::string& suffix) -> nlohmann::json {
    for (const auto& w : t["widgets"]) {
      const std::string path = w["path"];
      // The size check must come first: for a path shorter than the suffix the subtraction would
      // wrap around and compare would throw.
      if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0) return w;
    }
    return nullptr;
  };
  nlohmann::json accept = find("/AcceptBtn"), play = find("/Menu/PlayBtn");
  // Indexing a null JSON value by name would quietly turn it into an object, and the checks below
  // would then fail without saying that the widget is missing.
  ASSERT_FALSE(accept.is_null()) << json;
  ASSERT_FALSE(play.is_null()) << json;
  EXPECT_EQ(accept["kind"], "button");
  EXPECT_EQ(accept["text"], "ACCEPT");
  EXPECT_EQ(accept["interactable"], true);
  EXPECT_EQ(accept["covered"], false);
  EXPECT_EQ(play["covered"], true) << "the consent panel lies over the menu on a first start";
  // The button must start right of the 100 inset, and its y plus height must stay within 720 - 20
  // = 700.
  EXPECT_GE(int(accept["rect"][0]), 100);
  EXPECT_LE(int(accept["rect"][1]) + int(accept["rect"][3]), 700);
}

/// The game's exit code and everything it printed (stdout then stderr).
std::pair<int, std::string> RunGameOutput(const std::string& args) {
  std::string cmd = std::string(PARKING_BINARY) + " " + args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  char buf[4096];
  // fread does not terminate the buffer, so the count is passed to append. Reading until it
  // returns 0 empties the pipe before pclose; a game with much to print could otherwise block or
  // be cut off.
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  // pclose waits for the process and returns a wait status, decoded here as in RunGame.
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Executable, HelpListsEveryOptionTheScenesTheEnvironmentAndTheKeys) {
  auto [code, out] = RunGameOutput("--help");
  EXPECT_EQ(code, 0);
  for (const char* want : {"--scene", "--data-dir", "--headless", "--frames", "--seconds", "--screenshot", "--seed",
                           "--window", "--fullscreen", "--fps", "--quality", "--record-input", "--replay-input", "--ui-tree", "--safe-area", "Splash", "MainMenu",
                           "TestDrive", "Demo", "PARKING_DATA_DIR", "PARKING_ASSETS_DIR", "SDL_VIDEODRIVER", "Escape"})
    EXPECT_NE(out.find(want), std::string::npos) << want << " missing from:\n" << out;
  // The search covers the whole help text and is case-sensitive, so no option's description may
  // contain "Boot" either.
  EXPECT_EQ(out.find("Boot"), std::string::npos) << "the boot scene is not one a player opens";
}

TEST(Executable, AnUnknownSceneNamesTheValidOnesAndOpensNoWindow) {
  engine::testing::TempDir dir;
  // Windowed: the scene is refused before a window (or its absence) comes into it.
  auto [code, out] = RunGameOutput("--scene Nowhere --frames 1 --data-dir " + dir.path().string());
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("unknown scene \"Nowhere\""), std::string::npos) << out;
  // The fragment spans two names, so it also fixes their order and the comma between them.
  EXPECT_NE(out.find("TestDrive, Demo"), std::string::npos) << out;
  EXPECT_EQ(out.find("display"), std::string::npos) << "refused before any window: " << out;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "prefs.json")) << "nothing was started";
}

// With 100000 frames, nearly 28 minutes of game time at 60 a second, a refusal that came only
// after the run would be noticed as a long wait.
TEST(Executable, HeadlessScreenshotIsRefusedAtOnce) {
  engine::testing::TempDir dir;
  auto [code, out] =
      RunGameOutput("--headless --frames 100000 --screenshot " + (dir.path() / "s.png").string() + " --data-dir " +
                    dir.path().string());
  EXPECT_EQ(code, 2);
  EXPECT_NE(out.find("--screenshot needs a window"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

}  // namespace
