// The game's command line, parsed and as a whole process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "app/App.h"
#include "app/CommandLine.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

TEST(CommandLine, GoodOptions) {
  auto r = app::ParseCommandLine({"--data-dir", "/tmp/x", "--scene", "MainMenu", "--headless", "--frames", "90",
                                  "--screenshot", "shot.png", "--seed", "42", "--window", "1920x1080", "--fullscreen"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.dataDir->string(), "/tmp/x");
  EXPECT_EQ(r.options.scene, "MainMenu");
  EXPECT_TRUE(r.options.headless);
  EXPECT_EQ(*r.options.frames, 90);
  EXPECT_EQ(r.options.screenshot->string(), "shot.png");
  EXPECT_EQ(*r.options.seed, 42u);
  EXPECT_EQ(r.options.windowWidth, 1920);
  EXPECT_EQ(r.options.windowHeight, 1080);
  EXPECT_TRUE(r.options.fullscreen);
  EXPECT_DOUBLE_EQ(*app::ParseCommandLine({"--seconds", "2.5"}).options.seconds, 2.5);
}

TEST(CommandLine, BadOptionsNameTheProblem) {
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
  };
  for (const auto& [args, mention] : cases) {
    auto r = app::ParseCommandLine(args);
    EXPECT_NE(r.error.find(mention), std::string::npos) << args[0] << " -> " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos);
  }
}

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

int RunGame(const std::string& args) {
  std::string cmd = std::string(PARKING_BINARY) + " " + args + " >/dev/null 2>&1";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Executable, HeadlessRunsAndBadOptionsExitTwo) {
  engine::testing::TempDir dir;
  std::string data = " --data-dir " + dir.path().string();
  EXPECT_EQ(RunGame("--headless --frames 30" + data), 0);
  EXPECT_EQ(RunGame("--headless --seconds 0.5" + data), 0);
  EXPECT_EQ(RunGame("--headless --frames 3 --scene NoSuchScene" + data), 2);
  EXPECT_EQ(RunGame("--no-such-option"), 2);
  EXPECT_EQ(RunGame("--frames zero"), 2);
}

}  // namespace
