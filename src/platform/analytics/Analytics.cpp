#include "platform/analytics/Analytics.h"

#include <cstdio>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"

namespace analytics {
namespace {

// The world's SDK: each world (a run, a test) starts its own session and keeps what a test
// installed in it for exactly as long as the world lives.
struct Holder {
  std::unique_ptr<AnalyticsSdk> sdk;
};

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
  engine::World& world = engine::World::Current();
  Holder& h = world.Holder<Holder>();
  if (!h.sdk) h.sdk = std::make_unique<LocalAnalytics>(world.dataDir() / "analytics.jsonl");
  return *h.sdk;
}

void Analytics::Initialize() { Sdk().Initialize(); }
void Analytics::NewDesignEvent(std::string_view eventId) { Sdk().NewDesignEvent(eventId); }

void Analytics::SetSdk(std::unique_ptr<AnalyticsSdk> sdk) { engine::World::Current().Holder<Holder>().sdk = std::move(sdk); }

RecordingAnalytics& Analytics::Record() {
  auto recorder = std::make_unique<RecordingAnalytics>();
  RecordingAnalytics& ref = *recorder;
  SetSdk(std::move(recorder));
  return ref;
}

}  // namespace analytics
