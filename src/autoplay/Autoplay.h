#pragma once
/// The whole game played end to end as a player plays it: from the first scene through the
/// menus, every level of the chosen modes driven by the autopilot, the ads closed after their
/// countdowns, the double-reward video on every third level, and back to the menu for the next
/// mode. Only taps and drags reach the game; what it reads is what the screen shows and what the
/// data directory holds. Format of the report and the checks: docs/autoplay.md.
///
/// Index: ParseModes · UiWidget / ReadUiTree (the --ui-tree interface, parsed) · SavedState /
/// ReadSavedState (the data directory as the game reads it) · Step · Summary · AutoplayInput
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"

namespace autopilot {
class AutopilotInput;
}

namespace autoplay {

/// "starter", "arcade", "career" (one mode) or "all" (the three in that order); nullopt for
/// anything else.
std::optional<std::vector<int>> ParseModes(std::string_view name);
/// "starter", "arcade", "career".
const char* ModeName(int mode);

// ---------------------------------------------------------------------------------------------
/// One widget of the visible interface, as `--ui-tree` writes it.
struct UiWidget {
  std::string path;  ///< "Canvas/SafeArea/Menu/PlayBtn"
  std::string kind;  ///< "button", "toggle", "slider", "list", "image", "text"
  std::string text;  ///< its first label
  float left = 0, top = 0, width = 0, height = 0;  ///< window pixels from the top left
  bool interactable = false;
  bool covered = false;

  /// The last part of the path.
  std::string_view name() const;
  /// Whether `folder` is one of the path's parts above the widget.
  bool Under(std::string_view folder) const;
  /// Whether a tap now lands on it: it takes taps and nothing is drawn over its centre.
  bool Tappable() const { return interactable && !covered; }
};

struct UiTree {
  int windowWidth = 0, windowHeight = 0;
  std::vector<UiWidget> widgets;  ///< back to front, as drawn

  /// The topmost widget of that name (under `folder` when one is given), or null.
  const UiWidget* Find(std::string_view name, std::string_view folder = {}) const;
  /// Its centre as a touch position (window pixels from the bottom left, as input events are).
  engine::Vector2 TouchPoint(const UiWidget& w) const;
};

/// The interface the last frame drew, read through the same function `--ui-tree` writes.
UiTree ReadUiTree(engine::World& world);

// ---------------------------------------------------------------------------------------------
/// What the data directory says, read as a first load of the game reads it, without changing
/// anything (the live record in memory is left alone).
struct SavedState {
  bool exists = false;
  bool usable = false;       ///< it parsed and its digest holds
  std::string problem;       ///< why not, when not usable
  int coins = 0;
  int mode = 0, level = 0, car = 0;
  int unlocked[3] = {0, 0, 0};  ///< StarterModeLevelUnlocked, ArcadeModeLevelUnlocked, CarrerModeLevelUnlocked
  bool privacyAccepted = false;
  /// The garage's records, one per car (0-based as CurrentCar).
  struct Car {
    bool owned = false;
    int rim = 1;    ///< worn, from 1
    int paint = 8;  ///< worn, from 0; 8 the factory paint
    std::vector<bool> rims, paints;  ///< owned
  };
  std::vector<Car> cars;
  /// Analytics events in the order they were logged (analytics.jsonl).
  std::vector<std::string> events;

  /// Whether the analytics log holds "Mode<m> Level<l> Completed" (l 0-based).
  bool Completed(int mode, int level) const;
  /// The 0-based level a player would tap next in that mode (the one the counter opened),
  /// or nullopt once the mode's last level is completed.
  std::optional<int> NextLevel(int mode) const;
};

SavedState ReadSavedState(const std::filesystem::path& dataDir);

/// What a run bought in the garage: the car (0-based), the paint (from 0) by coins and the rim
/// (from 1) by video, and the coins they cost.
struct Purchase {
  int car = -1, paint = -1, rim = -1;
  int coins = 0;
};

/// The levels a run completed, for the end checks.
struct PlayedLevel {
  int mode = 0;
  int level = 0;  ///< 0-based
  int total = 0;  ///< the total the complete panel showed last (doubled where the video paid)
  int car = 0, paint = 8, rim = 1;  ///< what the save had the car wear when the level started
};

/// The end checks on a finished run: the counters at the caps of the modes played, the coins
/// (those at the start plus every total shown, minus purchases), the analytics log (each
/// played level "Started" then "Completed", in the order played; one "ConcentAccepted"), and
/// what the garage sold (owned, chosen, and worn in the last level played). One line per failed
/// check; empty when all hold.
std::vector<std::string> EndChecks(const SavedState& atStart, const SavedState& atEnd, const std::vector<int>& modes,
                                   const std::vector<PlayedLevel>& played, const Purchase& bought);

// ---------------------------------------------------------------------------------------------
/// One reported step: a JSON line.
struct Step {
  double time = 0;     ///< game seconds (the fixed clock headless)
  std::string scene;
  std::string action;  ///< "tap PlayBtn", "close ad", "drive", "reward", "done", ...
  std::optional<int> coinsShown;  ///< the coins the screen shows (the menu's counter), when shown
  int coinsSaved = 0;  ///< the coins in the save file after the step
  std::string detail;  ///< extra JSON members (already encoded, without braces), or empty
  std::string Json() const;
};

struct Summary {
  std::string result = "running";  ///< "complete", "failed", "stuck"
  std::vector<PlayedLevel> played;
  /// Levels the autopilot could not park, skipped by the video (each also a problem).
  std::vector<PlayedLevel> skipped;
  int doubled = 0;
  int adsClosed = 0;
  Purchase bought;
  int coinsAtStart = 0, coinsAtEnd = 0;
  int unlocked[3] = {0, 0, 0};
  double gameSeconds = 0;
  std::vector<std::string> problems;  ///< disagreements seen on screen and failed end checks
  /// 0 when every level played completed once and nothing disagreed; else 1.
  int ExitCode() const;
  std::string Json() const;
};

/// The player's hands for a whole run: an input backend that each frame reads the interface
/// the last frame drew and adds a player's taps; inside a level it hands the wheel and pedals to
/// the autopilot. It wraps the backend that was there (a window's, so closing it still quits).
class AutoplayInput final : public engine::InputBackend {
 public:
  struct Settings {
    std::vector<int> modes = {0, 1, 2};
    /// Game seconds without a step before the run gives up as "stuck".
    double stuckSeconds = 120.0;
    /// Game seconds a level may take from its scene's start to the autopilot's end (its own
    /// limit is 150 s from the engine start) before the run gives up as "stuck".
    double levelSeconds = 240.0;
  };
  AutoplayInput(Settings settings, std::unique_ptr<engine::InputBackend> inner);
  ~AutoplayInput() override;

  /// The world to play; before it is bound Poll passes the inner backend's events only. Reads
  /// the data directory's state at the start.
  void Bind(engine::World& world);
  void Poll(std::vector<engine::InputEvent>& out) override;

  /// True once every chosen mode is played to its last level, or the run has failed.
  bool done() const { return done_; }
  /// Runs the end checks (once) and gives the summary.
  const Summary& Finish();
  /// The steps so far; each is also printed to stdout as it happens.
  const std::vector<Step>& steps() const { return steps_; }

 private:
  struct Impl;
  bool Skipped(int mode, int level) const;
  std::unique_ptr<Impl> impl_;
  Settings settings_;
  std::unique_ptr<engine::InputBackend> inner_;
  engine::World* world_ = nullptr;
  std::vector<Step> steps_;
  Summary summary_;
  bool done_ = false;
  bool finished_ = false;
};

}  // namespace autoplay
