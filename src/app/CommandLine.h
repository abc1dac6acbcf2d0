#pragma once
/// The game's command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  std::optional<std::filesystem::path> dataDir;
  std::string scene;  // empty: the default scene
  bool headless = false;
  std::optional<double> seconds;
  std::optional<int> frames;
  std::optional<std::filesystem::path> screenshot;
  std::optional<uint64_t> seed;
  int windowWidth = 1280;
  int windowHeight = 720;
  bool fullscreen = false;
  std::optional<std::filesystem::path> recordInput;  // write every frame's time and input here
  std::optional<std::filesystem::path> replayInput;  // play a recording back instead of live input
  bool help = false;
  /// --level MODE:N: the mode (0 starter, 1 arcade, 2 career) and the level's button number N
  /// (1-based); written into the save record as the menus would, then the mode scene opens.
  std::optional<int> levelMode;
  int levelNumber = 0;
  /// --car N: the garage car, 1-based.
  std::optional<int> carNumber;
};

struct ParseResult {
  Options options;
  std::string error;  // one line naming the bad option or value; empty when parsing worked
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string Usage();

}  // namespace app
