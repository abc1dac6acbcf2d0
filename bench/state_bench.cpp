// The save file's costs: writing the text with its digest, reading it back, and a whole
// LoadGame and SaveGame through the data directory, for a garage of N cars.
#include <benchmark/benchmark.h>

#include "platform/engine/testing/HeadlessWorld.h"
#include "state/State.h"

namespace {

void FillGarage(state::SaveData& record, int cars) {
  record.CarsData.clear();
  for (int i = 0; i < cars; ++i)
    record.CarsData.emplace_back(i == 0, 1, 8, std::vector<bool>(6, true), std::vector<bool>(9, false));
}

void BM_WriteSaveTextAndDigest(benchmark::State& st) {
  state::SaveData record;
  FillGarage(record, static_cast<int>(st.range(0)));
  for (auto _ : st) {
    record.hashedSaveData = state::ProjectionDigest(record, "benchkey");
    benchmark::DoNotOptimize(state::WriteSaveText(record));
  }
}
BENCHMARK(BM_WriteSaveTextAndDigest)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_ReadSaveText(benchmark::State& st) {
  state::SaveData record;
  FillGarage(record, static_cast<int>(st.range(0)));
  std::string text = state::WriteSaveText(record);
  for (auto _ : st) {
    state::SaveData into;
    benchmark::DoNotOptimize(state::ReadSaveText(text, into).ok());
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}
BENCHMARK(BM_ReadSaveText)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// A good file: read, overwrite the record, check the digest; no write.
void BM_LoadGame(benchmark::State& st) {
  engine::testing::HeadlessWorld hw;
  state::SaveData::Instance = state::SaveData();
  FillGarage(state::SaveData::Instance, static_cast<int>(st.range(0)));
  state::SaveLoadManager::SaveGame();
  for (auto _ : st) state::SaveLoadManager::LoadGame();
}
BENCHMARK(BM_LoadGame)->Arg(10)->Unit(benchmark::kMicrosecond);

// Includes the two flushes to disk of the atomic replace, so it measures the storage too.
void BM_SaveGame(benchmark::State& st) {
  engine::testing::HeadlessWorld hw;
  state::SaveData::Instance = state::SaveData();
  FillGarage(state::SaveData::Instance, static_cast<int>(st.range(0)));
  for (auto _ : st) state::SaveLoadManager::SaveGame();
}
BENCHMARK(BM_SaveGame)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
