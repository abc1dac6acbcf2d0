#include "platform/analytics/Analytics.h"

#include <cstdio>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace analytics {
namespace {

struct State {
  std::unique_ptr<AnalyticsSdk> sdk;
  uint64_t worldSerial = 0;  // the world the SDK belongs to; a new world starts afresh
};

State& state() {
  static State s;
  return s;
}

std::string NewSessionId() {
  std::random_device rd;
  return fmt::format("{:08x}{:08x}", rd(), rd());
}

}  // namespace

LocalAnalytics::LocalAnalytics(std::filesystem::path file) : file_(std::move(file)), session_(NewSessionId()) {}

void LocalAnalytics::Initialize() { initialized_ = true; }

void LocalAnalytics::NewDesignEvent(std::string_view eventId) {
  // Events are appended, not replaced: one line each, so a crash loses at most the last one.
  nlohmann::json line = {{"time", std::time(nullptr)}, {"session", session_}, {"event", eventId}};
  // Replace bad UTF-8 rather than throw: a failure here must never reach the game.
  std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  FILE* f = std::fopen(file_.c_str(), "ab");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok && !warned_) {
    warned_ = true;  // once: a full disk must not flood the log
    engine::Log::Warningf("Analytics: cannot append to {}", file_.string());
  }
}

AnalyticsSdk& Analytics::Sdk() {
  State& s = state();
  engine::World* world = engine::World::TryCurrent();
  uint64_t serial = world ? world->serial() : 0;
  if (!s.sdk || s.worldSerial != serial) {
    // A new world (a new run, or the next test) starts a new session in its own data directory.
    std::filesystem::path dir = world ? world->dataDir() : std::filesystem::temp_directory_path();
    s.sdk = std::make_unique<LocalAnalytics>(dir / "analytics.jsonl");
    s.worldSerial = serial;
  }
  return *s.sdk;
}

void Analytics::Initialize() { Sdk().Initialize(); }
void Analytics::NewDesignEvent(std::string_view eventId) { Sdk().NewDesignEvent(eventId); }

namespace {
uint64_t CurrentSerial() {
  engine::World* world = engine::World::TryCurrent();
  return world ? world->serial() : 0;
}
}  // namespace

void Analytics::SetSdk(std::unique_ptr<AnalyticsSdk> sdk) {
  state().sdk = std::move(sdk);
  state().worldSerial = CurrentSerial();
}

RecordingAnalytics& Analytics::Record() {
  auto recorder = std::make_unique<RecordingAnalytics>();
  RecordingAnalytics& ref = *recorder;
  state().sdk = std::move(recorder);
  state().worldSerial = CurrentSerial();
  return ref;
}

}  // namespace analytics
