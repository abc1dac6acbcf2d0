// The writer that bench/save_kill.sh kills: loads the save and the preferences as the game does,
// then saves an ever larger coin count and preference counter as fast as it can, printing each
// value once it is on disk ("saved N"). A start prints what it found ("start coins C pref P").
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/engine/Engine.h"
#include "state/State.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: save_kill_writer DATA_DIR\n");
    return 2;
  }
  engine::Files::IgnoreFileSizeSignal();
  engine::Log::SetSink([](engine::LogLevel level, std::string_view text) {
    if (level != engine::LogLevel::Info) std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  });
  engine::World::Config config;
  config.dataDir = argv[1];
  engine::World world(std::move(config));
  if (!world.assetFailure().empty()) return 2;
  state::SaveData::Instance = state::SaveData();
  if (engine::Status loaded = state::SaveLoadManager::Load(); !loaded) return 1;
  int32_t coins = state::SaveData::Instance.UserCoins;
  int pref = world.prefs().GetInt("Counter", 0);
  std::printf("start coins %d pref %d\n", coins, pref);
  std::fflush(stdout);
  for (int32_t next = std::max(coins, pref) + 1;; ++next) {
    state::SaveData::Instance.UserCoins = next;
    if (!state::SaveLoadManager::Save()) return 1;
    world.prefs().SetInt("Counter", next);
    world.prefs().Flush();
    std::printf("saved %d\n", next);
    std::fflush(stdout);
  }
}
