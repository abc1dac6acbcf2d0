// The test drive's cost: one headless frame with the car driving on the lot (input system,
// car controller, cones, bay check, UI), reading plus building one car template, and building
// each car from its parsed template.
#include <benchmark/benchmark.h>

#include <fstream>

#include "platform/engine/core/Json.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "scenes/Scenes.h"
#include "scenes/TestDrive.h"
#include "scenes/cars/CarTemplate.h"

namespace {

void BM_TestDriveFrameWhileDriving(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  scenes::RegisterAll(hw.world());
  hw.world().LoadSceneNow(scenes::kTestDriveScene);
  hw.Step(2);
  // A thumb on the gas: the car rolls around the lot while frames are measured.
  auto gas = engine::testing::FindWidget(hw, "GasPedal");
  if (gas) hw.input().TouchDown(1, gas->centre());
  hw.Step(30);
  for (auto _ : state) hw.Step();
}
BENCHMARK(BM_TestDriveFrameWhileDriving)->Unit(benchmark::kMicrosecond);

void BM_ParseAndBuildCar(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  std::ifstream in(std::string(PARKING_ASSETS_DIR) + "/Cars/Car6.json");
  const auto json = nlohmann::ordered_json::parse(in);
  for (auto _ : state) {
    auto parsed = scenes::cars::ParseCarTemplate(json, "Car6.json");
    engine::GameObject* car = scenes::cars::BuildCar(hw.world(), *parsed);
    hw.world().DestroyImmediate(car);
  }
}
BENCHMARK(BM_ParseAndBuildCar)->Unit(benchmark::kMicrosecond);

// Building car N from its parsed template, its body shell and rim wheels made afresh each time
// (the car destroyed, nothing else holds its shapes), as the garage does when it shows a car.
void BM_CarBuild(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  const std::string file = "Car" + std::to_string(state.range(0)) + ".json";
  std::ifstream in(std::string(PARKING_ASSETS_DIR) + "/Cars/" + file);
  auto parsed = scenes::cars::ParseCarTemplate(nlohmann::ordered_json::parse(in), file);
  if (!parsed) {
    state.SkipWithError(parsed.error().c_str());
    return;
  }
  for (auto _ : state) {
    engine::GameObject* car = scenes::cars::BuildCar(hw.world(), *parsed);
    benchmark::DoNotOptimize(car);
    hw.world().DestroyImmediate(car);
  }
}
BENCHMARK(BM_CarBuild)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);

}  // namespace
