// The test drive's cost: one headless frame with the car driving on the lot (input system,
// car controller, cones, bay check, UI), and reading plus building one car template.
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

}  // namespace
