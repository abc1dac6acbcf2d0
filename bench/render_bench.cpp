// Frame time of the demo scene with 1,000 extra crates at 1280x720, and its draw calls; the
// game's scenes as they open (BM_SceneFrame: the test drive, the demo) with their draw calls, and
// the levels with the most props (BM_LevelFrame) as the quality `auto` draws them.
// Run under a display, e.g.:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_render
// Arguments: multisampling (1 = off) and shadow map size; {4, 2048} is the game's default.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "GlBench.h"
#include "platform/engine/render/Render.h"
#include "levelplay/LevelPlay.h"
#include "scenes/Boot.h"
#include "scenes/DemoScene.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

void BM_RenderFrame(benchmark::State& state) {
  bench::GlBench b;
  bench::OpenGlBench(state, b, [&] {
    engine::GlRendererSettings settings;
    settings.msaaSamples = static_cast<int>(state.range(0));
    settings.shadowMapSize = static_cast<int>(state.range(1));
    return settings;
  });
  if (!b) return;
  engine::World& world = *b.world;
  engine::GlRenderer* gl = b.gl;
  scenes::BuildDemoScene(world, {1000});
  for (int i = 0; i < 3; ++i) world.Tick();  // uploads and first-use costs out of the figure
  for (auto _ : state) world.Tick();
  state.counters["draw_calls"] = gl->stats().drawCalls;
  state.counters["renderers"] = static_cast<double>(engine::EnabledMeshRenderers(world).size());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(b.window->videoDriver() + ", " + gl->glVersion());
}
// Opens a registered scene as the game does and draws its frames.
void BM_SceneFrame(benchmark::State& state, const char* scene) {
  bench::GlBench b;
  bench::OpenGlBench(state, b, [] { return engine::GlRendererSettings{}; });
  if (!b) return;
  engine::World& world = *b.world;
  engine::GlRenderer* gl = b.gl;
  scenes::RegisterAll(world, scene);
  world.LoadScene(scene);
  for (int i = 0; i < 10; ++i) world.Tick();
  for (auto _ : state) world.Tick();
  state.counters["draw_calls"] = gl->stats().drawCalls;
  state.counters["renderers"] = static_cast<double>(engine::EnabledMeshRenderers(world).size());
  state.SetLabel(scene);
}
BENCHMARK_CAPTURE(BM_SceneFrame, TestDrive, "TestDrive")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_SceneFrame, Demo, "Demo")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Opens level `level` of mode `mode` as its button does and draws its frames: the preview
// camera's first seconds, which see the whole lot and what stands round it.
void BM_LevelFrame(benchmark::State& state, int mode, int level) {
  bench::GlBench b;
  engine::RenderQuality quality = engine::RenderQuality::High;
  bench::OpenGlBench(
      state, b,
      [&] {
        // What `auto` picks: low on a software renderer, high on a GPU.
        quality = engine::CurrentContextIsSoftware() ? engine::RenderQuality::Low : engine::RenderQuality::High;
        return engine::RendererSettingsFor(quality);
      },
      [](engine::World::Config& config) {
        // Other levels than the source tree's, as the game takes them (e.g. an older set to compare).
        if (const char* assets = std::getenv("PARKING_ASSETS_DIR"); assets && *assets) config.assetsDir = assets;
      });
  if (!b) return;
  engine::World& world = *b.world;
  engine::GlRenderer* gl = b.gl;
  scenes::RegisterAll(world);
  world.LoadSceneNow(scenes::kBootScene);
  state::SaveLoadManager::LoadGame();
  state::SaveData& save = state::SaveData::Instance;
  save.CurrentMode = mode;
  save.CurrentLevel = level - 1;
  // Unlocked as far as the level, as --level writes it: the mode scene opens a locked one at
  // the last it may.
  int32_t* unlocked = mode == 0 ? &save.StarterModeLevelUnlocked : mode == 1 ? &save.ArcadeModeLevelUnlocked : &save.CarrerModeLevelUnlocked;
  *unlocked = std::max(*unlocked, save.CurrentLevel);
  state::SaveLoadManager::SaveGame();  // the mode scene reads the record from the file
  world.LoadSceneNow(levelplay::ModeScene(mode));
  for (int i = 0; i < 10; ++i) world.Tick();
  for (auto _ : state) world.Tick();
  state.counters["draw_calls"] = gl->stats().drawCalls;
  state.counters["shadow_draws"] = gl->passStats().shadowDraws;
  state.counters["ui_draws"] = gl->stats().uiDrawCalls;
  state.counters["renderers"] = static_cast<double>(engine::EnabledMeshRenderers(world).size());
  state.SetLabel(std::string(levelplay::ModeScene(mode)) + " " + std::to_string(level) + ", " + engine::QualityName(quality));
}
BENCHMARK_CAPTURE(BM_LevelFrame, Starter17, 0, 17)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_LevelFrame, Arcade13, 1, 13)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_LevelFrame, Career10, 2, 10)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(BM_LevelFrame, Arcade15, 1, 15)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

BENCHMARK(BM_RenderFrame)
    ->Args({4, 2048})
    ->Args({1, 2048})
    ->Args({1, 1024})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
