// Frame time of the game's default scene (the test drive, idle) at 1280x720 for each quality
// level, as the game starts it. Run under a display, e.g.:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_quality
// BM_QualityFrame's argument: 0 low, 1 medium, 2 high. BM_LowAtScale is the low level with
// its render scale in per cent (100: the whole window), what the scale of low was chosen by.
// BM_LevelFrame/Q is the largest level (career 10) at quality Q, from its chase camera at the
// start once the preview has handed over.
// The memory of each level is measured on the game itself (docs/rendering.md).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "GlBench.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "scenes/TestDrive.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/core/Time.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

/// Where a run opens: the test drive, or a mode's level (0-based) as the menus leave it.
struct Opening {
  int mode = -1;  // -1: the test drive
  int level = 0;
};

void RunFrames(benchmark::State& state, engine::GlRendererSettings settings, const std::string& label,
               Opening opening = {}) {
  bench::GlBench b;
  bench::OpenGlBench(state, b, [&] { return settings; });
  if (!b) return;
  engine::World& world = *b.world;
  engine::GlRenderer* gl = b.gl;
  scenes::RegisterAll(world);
  world.LoadSceneNow(scenes::kBootScene);
  if (opening.mode < 0) {
    world.LoadSceneNow(scenes::kTestDriveScene);
  } else {
    state::SaveData::Instance = state::SaveData{};
    state::SaveData::Instance.CurrentMode = opening.mode;
    state::SaveData::Instance.CurrentLevel = opening.level;
    state::SaveData::Instance.CarrerModeLevelUnlocked = opening.level;
    state::SaveLoadManager::SaveGame();
    world.LoadSceneNow(levelplay::ModeScene(opening.mode));
    // The preview flies for about six seconds before the chase camera takes over.
    const float handover = engine::Time::time() + 7.0f;
    while (engine::Time::time() < handover) world.Tick();
  }
  for (int i = 0; i < 5; ++i) world.Tick();  // shader variants and uploads out of the figure
  engine::GlPassStats sum;
  for (auto _ : state) {
    world.Tick();
    const engine::GlPassStats& p = gl->passStats();
    sum.shadowMs += p.shadowMs;
    sum.camerasMs += p.camerasMs;
    sum.stretchMs += p.stretchMs;
    sum.uiMs += p.uiMs;
    sum.presentMs += p.presentMs;
  }
  state.counters["draw_calls"] = gl->stats().drawCalls;
  const engine::GlPassStats& last = gl->passStats();
  state.counters["shadow_tris"] = static_cast<double>(last.shadowTriangles);
  state.counters["camera_tris"] = static_cast<double>(last.cameraTriangles);
  if (settings.timePasses) {
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["shadow_ms"] = sum.shadowMs / n;
    state.counters["cameras_ms"] = sum.camerasMs / n;
    state.counters["stretch_ms"] = sum.stretchMs / n;
    state.counters["ui_ms"] = sum.uiMs / n;
    state.counters["present_ms"] = sum.presentMs / n;
  }
  state.SetLabel(label + ", " + gl->glVersion());
}

void BM_QualityFrame(benchmark::State& state) {
  auto quality = static_cast<engine::RenderQuality>(state.range(0));
  RunFrames(state, engine::RendererSettingsFor(quality), engine::QualityName(quality));
}
BENCHMARK(BM_QualityFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LowAtScale(benchmark::State& state) {
  engine::GlRendererSettings settings = engine::RendererSettingsFor(engine::RenderQuality::Low);
  settings.renderScale = static_cast<float>(state.range(0)) / 100.0f;
  RunFrames(state, settings, "low at " + std::to_string(state.range(0)) + " %");
}
BENCHMARK(BM_LowAtScale)->Arg(100)->Arg(85)->Arg(75)->Arg(70)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LevelFrame(benchmark::State& state) {
  auto quality = static_cast<engine::RenderQuality>(state.range(0));
  RunFrames(state, engine::RendererSettingsFor(quality), std::string("career 10, ") + engine::QualityName(quality), {2, 9});
}
BENCHMARK(BM_LevelFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Each pass of a low frame timed on its own (glFinish after it, so the whole frame runs slower
// than BM_QualityFrame/0 and BM_LevelFrame/0): 0 the test drive, 1 career 10.
void BM_LowPasses(benchmark::State& state) {
  engine::GlRendererSettings settings = engine::RendererSettingsFor(engine::RenderQuality::Low);
  settings.timePasses = true;
  if (state.range(0) == 0)
    RunFrames(state, settings, "test drive, low, passes");
  else
    RunFrames(state, settings, "career 10, low, passes", {2, 9});
}
BENCHMARK(BM_LowPasses)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
