// Level loading: the largest level template read from disk, checked, built and through its first
// frame, as a level's start costs it (the car is left out: its cost is in bench_driving).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/levels/LevelTemplate.h"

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

}  // namespace

