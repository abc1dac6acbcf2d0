// The engine's per-frame cost with many objects, and what unloading a scene or destroying the
// world costs with many root objects (it must grow with the count, not its square).
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine/testing/HeadlessWorld.h"

namespace {

class Spinner : public engine::Component {
 public:
  void Update() override { angle += 90.0f * engine::Time::deltaTime(); }
  float angle = 0.0f;
};

void BM_EngineTick(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) hw.world().CreateGameObject("Spinner")->AddComponent<Spinner>();
  hw.Step(2);  // Awake and Start are behind us
  for (auto _ : state) hw.world().Tick();
  // Seconds per (frame x object), printed in ns.
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineTick)->Arg(10000)->Unit(benchmark::kMicrosecond);

/// `count` roots, each with a component and one child, in the active scene.
void FillScene(engine::World& world, int count) {
  for (int i = 0; i < count; ++i) {
    engine::GameObject* root = world.CreateGameObject("Root");
    root->AddComponent<Spinner>();
    world.CreateGameObject("Child", &root->transform());
  }
}

void ReportPerRoot(benchmark::State& state) {
  state.counters["ns_per_root"] = benchmark::Counter(static_cast<double>(state.iterations()) * state.range(0),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A scene switch: every root of the old scene destroyed, then the new (empty) scene built.
void BM_SceneUnload(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  hw.world().RegisterScene({"Empty", -1, nullptr, {}});
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    FillScene(hw.world(), count);
    state.ResumeTiming();
    hw.world().LoadSceneNow("Empty");
  }
  ReportPerRoot(state);
}
BENCHMARK(BM_SceneUnload)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The world's destructor with `count` roots.
void BM_WorldDestroy(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto hw = std::make_unique<engine::testing::HeadlessWorld>();
    FillScene(hw->world(), count);
    state.ResumeTiming();
    hw.reset();
  }
  ReportPerRoot(state);
}
BENCHMARK(BM_WorldDestroy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
