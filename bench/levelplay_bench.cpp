// Level loading: the largest level template read from disk, checked, built and through its first
// frame, as a level's start costs it (the car is left out: its cost is in bench_driving); and a
// whole mode scene opened on it: the interface, the level, the car and the first frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/testing/HeadlessWorld.h"
#include "levelplay/LevelPlay.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "scenes/levels/LevelTemplate.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

std::filesystem::path LargestTemplate() {
  std::filesystem::path best;
  std::uintmax_t size = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(PARKING_ASSETS_DIR) + "/Levels"))
    if (e.is_regular_file() && e.path().extension() == ".json" && e.file_size() > size) {
      size = e.file_size();
      best = e.path();
    }
  return best;
}

void BM_LevelLoad(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  const std::filesystem::path file = LargestTemplate();
  state.SetLabel(file.parent_path().filename().string() + "/" + file.filename().string());
  for (auto _ : state) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::ordered_json::parse(text.str());
    auto level = scenes::levels::ParseLevelTemplate(json, file.string());
    if (!level) {
      state.SkipWithError(level.error().c_str());
      break;
    }
    engine::GameObject* built = scenes::levels::BuildLevel(hw.world(), *level);
    built->SetActive(true);
    hw.Step();
    state.PauseTiming();
    engine::DestroyImmediate(built);
    hw.Step();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);

/// The mode scene of the largest template, opened again and again: what a tap on Restart costs
/// once the fade is over (templates and clips are cached after the first load, as in the game).
void BM_ModeSceneOpen(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  const std::filesystem::path file = LargestTemplate();
  const std::string folder = file.parent_path().filename().string();
  const int mode = folder == "Arcade" ? 1 : folder == "Career" ? 2 : 0;
  const int level = std::stoi(file.stem().string().substr(5)) - 1;  // "LevelN"
  state.SetLabel(folder + "/" + file.filename().string());
  state::SaveData::Instance = state::SaveData();
  state::SaveData::Instance.CurrentMode = mode;
  state::SaveData::Instance.CurrentLevel = level;
  state::SaveLoadManager::SaveGame();
  scenes::RegisterAll(hw.world(), levelplay::ModeScene(mode));
  hw.world().LoadSceneNow(scenes::kBootScene);
  hw.Step(2);
  for (auto _ : state) {
    hw.world().LoadSceneNow(levelplay::ModeScene(mode));
    hw.Step();
    if (!levelplay::GameHandler::Instance) {
      state.SkipWithError("the mode scene did not open");
      break;
    }
  }
}
BENCHMARK(BM_ModeSceneOpen)->Unit(benchmark::kMillisecond);

}  // namespace

