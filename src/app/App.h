#pragma once
/// The game's start-up: data directory, backends, scenes, and one frame at a time.
///
///   auto app = App::Start(options);      // window, renderer, world, first scene
///   while ((*app)->Frame()) pacer.Wait(); // the native loop; a browser calls Frame() itself
///   return (*app)->Finish();
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "platform/engine/core/Result.h"

namespace engine {
class World;
class InputReplay;
class InputRecorder;
}  // namespace engine
namespace autopilot {
class AutopilotInput;
}
namespace autoplay {
class AutoplayInput;
}

namespace app {

/// --data-dir, else $PARKING_DATA_DIR, else $XDG_DATA_HOME/parking, else ~/.local/share/parking.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& fromCommandLine);

/// $PARKING_ASSETS_DIR, else empty (the World's default, the source tree's assets/). The game
/// and its tools find the shipped data through this one function.
std::filesystem::path ResolveAssetsDir();

/// Where the time of start-up went, in milliseconds since the process started.
struct StartupTimes {
  double main = 0;         // main() entered (after the loader and static set-up)
  double window = 0;       // window and GL context open
  double renderer = 0;     // shaders built, frame buffers made
  double world = 0;        // world, settings and preferences ready
  double scene = 0;        // boot services started, first scene built
  double firstFrame = 0;   // the first frame drawn and shown
};

class App {
 public:
  /// Opens the window (unless headless), the world and the first scene. The error is one line
  /// a person can act on; the process exits 2 with it.
  static engine::Result<std::unique_ptr<App>> Start(const Options& options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  /// One frame. False once the run should stop: a quit, Escape in a desktop window, the end of
  /// a replay, or --frames / --seconds reached.
  bool Frame();
  /// Writes the screenshot and closes the recording; the process exit code (0, 1 when one of
  /// them failed, 2 after a broken asset).
  int Finish();

  /// Seconds between frames the native loop keeps to (0: as fast as it goes).
  double frameInterval() const { return frameInterval_; }
  const StartupTimes& startupTimes() const { return startup_; }
  engine::World& world() { return *world_; }

 private:
  App() = default;
  /// --safe-area: the simulated inset for the window's current size.
  void ApplySafeArea();

  Options options_;
  std::shared_ptr<engine::InputReplay> replay_;
  std::shared_ptr<engine::InputRecorder> recorder_;
  std::unique_ptr<engine::World> world_;
  autopilot::AutopilotInput* autopilot_ = nullptr;  // owned by the world's backends
  autoplay::AutoplayInput* autoplay_ = nullptr;     // the same
  double nextShot_ = 0;                             // --autoplay-shots: game seconds
  int shots_ = 0;
  double frameInterval_ = 0;
  bool windowed_ = false;
  bool firstFrameDone_ = false;
  StartupTimes startup_;
};

/// Keeps a loop to one frame per interval by sleeping the rest of each; a late frame does not
/// make the next ones hurry.
class FramePacer {
 public:
  explicit FramePacer(double intervalSeconds);
  void Wait();

 private:
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point next_;
};

/// Milliseconds since this process started, before main (since the program was loaded when a
/// script forked long before it exec'd the game).
double MillisecondsSinceProcessStart();

/// Runs the game to its end: Start, Frame until false, Finish; returns the process exit code.
int Run(const Options& options);

}  // namespace app
