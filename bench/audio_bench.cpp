// What the audio components cost a frame: Music storing "Volume" every frame (the preference
// store keeps it in memory and writes the file at most twice a second), and a running fade.
#include <benchmark/benchmark.h>

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "audio/Switches.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/fade/Fader.h"

namespace {

// One frame of a world holding the Music switch with its slider, against the same world
// without it (Arg 0), so the difference is Music's own cost.
void BM_MusicSwitchFrame(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  engine::World& w = hw.world();
  auto* canvas = w.CreateGameObject("Canvas")->AddComponent<engine::Canvas>();
  canvas->gameObject()->AddComponent<engine::RectTransform>();
  if (state.range(0)) {
    engine::GameObject* toggle = w.CreateGameObject("Toggle", &canvas->transform());
    toggle->AddComponent<engine::RectTransform>();
    engine::GameObject* slider = w.CreateGameObject("Slider", &canvas->transform());
    slider->AddComponent<engine::RectTransform>();
    auto* music = w.CreateGameObject("Music")->AddComponent<audio::Music>();
    music->SoundBtn = toggle->AddComponent<engine::Toggle>();
    music->Volume = slider->AddComponent<engine::Slider>();
    music->source = w.CreateGameObject("Source")->AddComponent<engine::AudioSource>();
    music->source->SetClip(engine::Resources::LoadAudioClip(audio::sounds::MenuMusic));
  }
  hw.Step(2);
  int writes = w.prefs().writes();
  for (auto _ : state) w.Tick();
  state.counters["file_writes"] = w.prefs().writes() - writes;
}
BENCHMARK(BM_MusicSwitchFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame of a fade that never ends (covers for ever, in small steps).
void BM_FaderFrame(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  fade::Fader& fader = fade::Fader::Main();
  hw.Step(2);
  for (auto _ : state) {
    if (!fader.busy()) fader.FadeOut(0.0f).FadeIn(1e9f);
    hw.world().Tick();
  }
}
BENCHMARK(BM_FaderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
