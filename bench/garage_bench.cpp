// The main menu with the garage's showroom behind it: what opening the scene costs (the menu,
// six cars built from their templates, the showroom) and one frame of it, orbiting, headless.
#include <benchmark/benchmark.h>

#include "frontend/Frontend.h"
#include "garage/Garage.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

/// A save that has been through the garage once, as every later start is.
void OpenMenu(engine::testing::HeadlessWorld& hw) {
  state::SaveData::Instance = state::SaveData();
  state::SaveData::Instance.PrivacyPolicy = true;
  state::SaveLoadManager::SaveGame();
  scenes::RegisterAll(hw.world(), frontend::kMainMenuScene);
  hw.world().LoadSceneNow(scenes::kBootScene);
  hw.Step(2);
}

/// The menu scene opened again and again (templates and clips cached after the first, as when
/// a level returns to the menu).
void BM_MainMenuOpen(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  OpenMenu(hw);
  for (auto _ : state) {
    hw.world().LoadSceneNow(frontend::kMainMenuScene);
    hw.Step();
    if (!garage::GarageManager::Instance) {
      state.SkipWithError("the garage did not start");
      break;
    }
  }
}
BENCHMARK(BM_MainMenuOpen)->Unit(benchmark::kMillisecond);

/// One frame of the menu over the showroom, the camera turning by itself.
void BM_MainMenuFrame(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  OpenMenu(hw);
  for (auto _ : state) hw.Step();
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
