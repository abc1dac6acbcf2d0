// Fuzzes the whole load through the data directory: whatever SaveFile.json and Player.txt
// hold, the game goes on, and afterwards the save file on disk is one whose digest holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/engine/Engine.h"
#include "state/State.h"

namespace {

engine::World& FuzzWorld() {
  static std::unique_ptr<engine::World> world = [] {
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    char pattern[] = "/tmp/parking-fuzz-XXXXXX";
    engine::World::Config config;
    config.dataDir = mkdtemp(pattern);
    return std::make_unique<engine::World>(std::move(config));
  }();
  return *world;
}

void Put(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::World& world = FuzzWorld();
  const std::filesystem::path save = world.dataDir() / state::kSaveFileName;
  Put(save, data, size);
  Put(world.dataDir() / "Player.txt", data, size);

  state::SaveData::Instance = state::SaveData();  // the first load of a run
  state::SaveLoadManager::LoadGame();
  state::SaveData check;
  auto text = engine::Files::ReadAll(save);
  if (!text || !state::ReadSaveText(*text, check)) std::abort();
  if (check.hashedSaveData != state::ProjectionDigest(check, state::ConfiguredHashKey())) std::abort();

  state::DataManager profile;
  profile.Load();
  if (!profile.data || state::UserData::instance != profile.data.get()) std::abort();
  return 0;
}
