#pragma once
/// The analytics SDK: initialise (a repeated call is harmless) and record design events.
/// The shipped implementation appends one JSON line per event to analytics.jsonl in the data
/// directory; failures never reach the game. Tests install a recorder.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace analytics {

class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  virtual void Initialize() = 0;
  virtual void NewDesignEvent(std::string_view eventId) = 0;
};

/// Appends {"time": ..., "session": ..., "event": ...} lines to a file.
class LocalAnalytics final : public AnalyticsSdk {
 public:
  explicit LocalAnalytics(std::filesystem::path file);
  void Initialize() override;
  void NewDesignEvent(std::string_view eventId) override;
  const std::string& sessionId() const { return session_; }
  bool initialized() const { return initialized_; }

 private:
  std::filesystem::path file_;
  std::string session_;
  bool initialized_ = false;
  bool warned_ = false;
};

/// Keeps what it was asked, for tests.
class RecordingAnalytics final : public AnalyticsSdk {
 public:
  void Initialize() override { ++initializeCalls; }
  void NewDesignEvent(std::string_view eventId) override { events.emplace_back(eventId); }
  int initializeCalls = 0;
  std::vector<std::string> events;
};

/// The game's way to the SDK. The SDK belongs to the current world (each world starts its own
/// session); every call needs a world.
class Analytics {
 public:
  static void Initialize();
  static void NewDesignEvent(std::string_view eventId);
  /// Replaces the current world's SDK; with nullptr the next call makes a LocalAnalytics in its
  /// data directory.
  static void SetSdk(std::unique_ptr<AnalyticsSdk> sdk);
  /// Installs a recorder in the current world and returns it (it lives as long as the world,
  /// or until the SDK is replaced).
  static RecordingAnalytics& Record();
  /// The current world's SDK, a LocalAnalytics unless one was installed.
  static AnalyticsSdk& Sdk();
};

}  // namespace analytics
