#pragma once
/// Backend interfaces the world runs on, each with a null twin for headless runs.
/// Real backends (SDL2 window and input, OpenGL renderer, OpenAL audio) live beside the core
/// and plug in here without the core knowing them.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class World;
class InputBackend;
class AudioDevice;

/// Source of frame times.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Seconds since the clock started, read once at the start of each frame.
  virtual double FrameTime() = 0;
};

/// Wall-clock time for the app.
class RealClock final : public Clock {
 public:
  double FrameTime() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

/// Advances by a fixed step every frame, so headless runs are deterministic.
class FixedStepClock final : public Clock {
 public:
  explicit FixedStepClock(double step = 1.0 / 60.0) : step_(step) {}
  /// The first frame is one step long, like every other.
  double FrameTime() override {
    now_ += step_;
    return now_;
  }
  void SetStep(double step) { step_ = step; }
  double step() const { return step_; }

 private:
  double step_;
  double now_ = 0.0;
};

struct RenderStats {
  int frames = 0;
  int drawCalls = 0;    // of the last frame, everything (the null renderer: its UI only)
  int uiDrawCalls = 0;  // of the last frame, the UI draw list's (the same count headless)
};

/// Draws the world's cameras, then its UI, then overlays.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Render(World& world) = 0;
  /// Writes the last rendered frame as PNG; false (with a warning) when it cannot.
  virtual bool SaveScreenshot(const std::filesystem::path& file) = 0;
  virtual RenderStats stats() const = 0;
};

/// Counts frames and the draw calls the frame's UI draw list would take; draws nothing.
class NullRenderer final : public Renderer {
 public:
  void Render(World& world) override;
  bool SaveScreenshot(const std::filesystem::path& file) override;
  RenderStats stats() const override { return stats_; }

 private:
  RenderStats stats_;
};

enum class NetworkReachability { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

/// The device services game code reaches through Application.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  /// Opens an address that Application has already checked (http or https).
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual int SystemMemoryMB() = 0;
  virtual NetworkReachability Reachability() = 0;
};

/// The desktop: the system's opener started without a shell, /proc memory, network interfaces.
class SystemServices final : public PlatformServices {
 public:
  ~SystemServices() override;
  bool OpenUrl(const std::string& url) override;
  int SystemMemoryMB() override;
  NetworkReachability Reachability() override;

 private:
  void ReapOpeners();
  std::vector<int> openers_;  // opener processes not yet reaped
};

/// Records opened links; memory and reachability are set by the test or the headless run.
class StubServices final : public PlatformServices {
 public:
  bool OpenUrl(const std::string& url) override {
    openedUrls.push_back(url);
    return true;
  }
  int SystemMemoryMB() override { return memoryMB; }
  NetworkReachability Reachability() override { return reachability; }

  std::vector<std::string> openedUrls;
  int memoryMB = 4096;
  NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

/// Everything a world runs on. Missing members are filled with null twins.
struct Backends {
  std::unique_ptr<Clock> clock;
  std::unique_ptr<InputBackend> input;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<AudioDevice> audio;
  std::unique_ptr<PlatformServices> services;
};

}  // namespace engine
