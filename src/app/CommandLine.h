#pragma once
/// The game's command line.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/Result.h"

namespace app {

/// How much the renderer spends on a frame; auto picks by what the renderer can afford.
enum class QualityChoice { Auto, Low, Medium, High };

struct Options {
  std::optional<std::filesystem::path> dataDir;
  std::string scene;  // empty: the default scene
  bool headless = false;
  std::optional<double> seconds;  // of the clock: wall time in a window, 60 frames a second headless
  std::optional<int> frames;
  std::optional<std::filesystem::path> screenshot;
  /// --headless only: the last frame, drawn once off-screen at the end, as PNG.
  std::optional<std::filesystem::path> finalFrame;
  std::optional<uint64_t> seed;
  int windowWidth = 1280;
  int windowHeight = 720;
  bool fullscreen = false;
  int fps = 60;                                    // frame cap of a windowed run; 0: none
  std::optional<QualityChoice> quality;            // absent: the "quality" setting, else auto
  std::optional<std::filesystem::path> recordInput;  // write every frame's time and input here
  std::optional<std::filesystem::path> replayInput;  // play a recording back instead of live input
  bool help = false;
  /// --level MODE:N: the mode (0 starter, 1 arcade, 2 career) and the level's button number N
  /// (1-based); written into the save record as the menus would, then the mode scene opens.
  std::optional<int> levelMode;
  int levelNumber = 0;
  /// --car N: the garage car, 1-based.
  std::optional<int> carNumber;
  /// --autopilot: play the --level by itself, with a player's touches; the run's report goes
  /// to stdout as one JSON line and the exit code says whether it parked.
  bool autopilot = false;
  /// --autoplay [MODES]: the modes to play end to end (0 starter, 1 arcade, 2 career), by taps
  /// and drives from the first scene; a report line a step and a summary on stdout.
  std::optional<std::vector<int>> autoplay;
  /// --autoplay-shots DIR: a screenshot every few seconds of a windowed autoplay.
  std::optional<std::filesystem::path> autoplayShots;
  /// --ui-tree FILE: at exit, the visible interface as JSON (docs/frontend.md).
  std::optional<std::filesystem::path> uiTree;
  /// --safe-area L,T,R,B: a simulated safe-area inset in window pixels (left, top, right, bottom).
  std::optional<std::array<int, 4>> safeArea;
};

/// The options, or one line naming the bad option or value.
engine::Result<Options> ParseCommandLine(const std::vector<std::string>& args);
/// "low", "medium", "high" or "auto"; nullopt for anything else.
std::optional<QualityChoice> ParseQuality(const std::string& name);
/// The --help text: every option with a line, the scenes, the environment variables, the keys.
std::string Usage(const std::vector<std::string>& scenes);

}  // namespace app
