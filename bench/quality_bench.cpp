// Frame time of the game's default scene (the test drive, idle) at 1280x720 for each quality
// level, as the game starts it. Run under a display, e.g.:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_quality
// Argument: 0 low, 1 medium, 2 high. The memory of each level is measured on the game itself
// (docs/rendering.md).
#include <benchmark/benchmark.h>

#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "scenes/TestDrive.h"

namespace {

void BM_QualityFrame(benchmark::State& state) {
  engine::WindowOptions wo;
  wo.width = 1280;
  wo.height = 720;
  wo.vsync = false;
  std::string why;
  std::shared_ptr<engine::SdlWindow> window = engine::SdlWindow::Open(wo, nullptr, &why);
  if (!window) {
    state.SkipWithError(("no window: " + why).c_str());
    return;
  }
  auto quality = static_cast<engine::RenderQuality>(state.range(0));
  auto renderer = engine::GlRenderer::Create(window, engine::RendererSettingsFor(quality), &why);
  if (!renderer) {
    state.SkipWithError(("no renderer: " + why).c_str());
    return;
  }
  engine::GlRenderer* gl = renderer.get();
  engine::testing::TempDir dir;
  engine::World::Config config;
  config.dataDir = dir.path();
  config.seed = 1;
  config.backends.renderer = std::move(renderer);
  {
    engine::World world(std::move(config));
    world.screen().width = 1280;
    world.screen().height = 720;
    scenes::RegisterAll(world);
    world.LoadSceneNow(scenes::kBootScene);
    world.LoadSceneNow(scenes::kTestDriveScene);
    for (int i = 0; i < 5; ++i) world.Tick();  // shader variants and uploads out of the figure
    for (auto _ : state) world.Tick();
    state.counters["draw_calls"] = gl->stats().drawCalls;
    state.SetLabel(std::string(engine::QualityName(quality)) + ", " + gl->glVersion());
  }
}
BENCHMARK(BM_QualityFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
