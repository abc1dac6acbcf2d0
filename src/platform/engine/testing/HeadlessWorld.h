#pragma once
/// A world for tests and tools: null backends that record, a fixed-step clock, scripted input
/// and a fresh temporary data directory that is removed afterwards.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace engine::testing {

/// Collects log lines while it lives.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view text, std::optional<LogLevel> level = std::nullopt) const;
  int Count(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  LogSink previous_;
};

/// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Puts the shipped settings.json into a test's own assets folder: without it a world counts
/// the folder as broken (World::assetFailure), as the game would.
void CopyShippedSettings(const std::filesystem::path& assetsDir);

class HeadlessWorld {
 public:
  struct Options {
    double frameStep = 1.0 / 60.0;
    uint64_t seed = 1;
    std::filesystem::path dataDir;    // a fresh temporary one when empty
    std::filesystem::path assetsDir;  // the source tree's assets/ when empty
  };
  HeadlessWorld();
  explicit HeadlessWorld(Options options);
  ~HeadlessWorld();

  World& world() { return *world_; }
  ScriptedInput& input() { return *input_; }
  NullAudioDevice& audio() { return *audio_; }
  NullRenderer& renderer() { return *renderer_; }
  StubServices& services() { return *services_; }
  FixedStepClock& clock() { return *clock_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }
  LogCapture& log() { return *log_; }

  void Step(int frames = 1);
  /// Steps whole frames until at least `seconds` of clock time have passed.
  void StepSeconds(double seconds);
  /// Ends this world (flushing preferences) and starts a new one on the same data directory,
  /// as a player closing and reopening the game would.
  void Restart();

 private:
  void Create();

  Options options_;
  std::unique_ptr<TempDir> temp_;
  std::filesystem::path dataDir_;
  std::unique_ptr<LogCapture> log_;
  std::unique_ptr<World> world_;
  ScriptedInput* input_ = nullptr;
  NullAudioDevice* audio_ = nullptr;
  NullRenderer* renderer_ = nullptr;
  StubServices* services_ = nullptr;
  FixedStepClock* clock_ = nullptr;
};

}  // namespace engine::testing
