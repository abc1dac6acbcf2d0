// What the audio components cost a frame: Music storing "Volume" every frame (the preference
// store keeps it in memory and writes the file at most twice a second), and a running fade.
// What sound costs at boot and while it plays: decoding a clip whole, opening the game's sound
// manager (headers only), and a frame of streamed music.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/engine/audio/SoundDecoder.h"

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

const char* const kClips[] = {"hit", "level_failed", "menu_music"};

// A shipped clip decoded whole from its bytes in memory; `audio_s` is the clip's length, so
// the rate of decoding is audio_s per iteration time.
void BM_DecodeWhole(benchmark::State& state) {
  const std::string name = kClips[state.range(0)];
  auto file = std::filesystem::path(PARKING_ASSETS_DIR) / "Sounds" / (name + ".ogg");
  auto bytes = std::make_shared<const std::string>(*engine::Files::ReadAll(file));
  double seconds = 0;
  for (auto _ : state) {
    auto decoder = engine::SoundDecoder::Open(bytes, name);
    auto sound = engine::DecodeAll(**decoder);
    seconds = sound->seconds();
    benchmark::DoNotOptimize(sound->samples.data());
  }
  state.SetLabel(name);
  state.counters["audio_s"] = seconds;
}
BENCHMARK(BM_DecodeWhole)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// What boot spends on sound: the game's sound manager with its 16 clips, opened (headers
// read, no samples decoded: music streams, effects decode when first played or idle).
void BM_BootSoundManager(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      engine::testing::HeadlessWorld hw;
      state.ResumeTiming();
      audio::CreateGameSoundManager(hw.world());
      state.PauseTiming();
      audio::SoundManager::Instance = nullptr;
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BootSoundManager)->Unit(benchmark::kMillisecond);

// One frame of a world playing the menu music: the null device decodes a frame's worth of the
// stream, as the OpenAL device would to refill its queue.
void BM_StreamedMusicFrame(benchmark::State& state) {
  engine::testing::HeadlessWorld hw;
  audio::SoundManager* manager = audio::CreateGameSoundManager(hw.world());
  hw.Step();
  manager->PlayMusicLoop(audio::SoundType::MenuMusic);
  hw.Step(30);  // past the idle decoding of the effects
  for (auto _ : state) hw.world().Tick();
  audio::SoundManager::Instance = nullptr;
}
BENCHMARK(BM_StreamedMusicFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
