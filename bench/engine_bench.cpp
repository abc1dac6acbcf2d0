// One engine tick with many objects, each carrying a component that updates every frame.
#include <benchmark/benchmark.h>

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

}  // namespace
