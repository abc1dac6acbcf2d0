#include "app/App.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <random>

#include "platform/engine/Engine.h"
#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/input/InputRecording.h"
#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/sdl/SdlInput.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "levelplay/LevelPlay.h"
#include "scenes/Boot.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"
#include "scenes/Scenes.h"

namespace app {

std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& fromCommandLine) {
  if (fromCommandLine) return *fromCommandLine;
  if (const char* env = std::getenv("PARKING_DATA_DIR"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "parking";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "parking";
  return std::filesystem::current_path() / "parking-data";
}

namespace {

engine::Backends HeadlessBackends() {
  engine::Backends b;
  b.clock = std::make_unique<engine::FixedStepClock>(1.0 / 60.0);
  b.input = std::make_unique<engine::NullInput>();
  b.renderer = std::make_unique<engine::NullRenderer>();
  b.audio = std::make_unique<engine::NullAudioDevice>();
  b.services = std::make_unique<engine::StubServices>();
  return b;
}

/// The window, its renderer and its input; exit code 2 with one line when there is no display.
int WindowBackends(const Options& options, engine::Backends& b) {
  engine::WindowOptions wo;
  wo.width = options.windowWidth;
  wo.height = options.windowHeight;
  wo.fullscreen = options.fullscreen;
  engine::WindowError error = engine::WindowError::None;
  std::string message;
  std::shared_ptr<engine::SdlWindow> window = engine::SdlWindow::Open(wo, &error, &message);
  if (!window) {
    if (error == engine::WindowError::NoDisplay)
      std::fprintf(stderr, "parking: no display could be opened (%s); run with --headless, or under xvfb-run\n",
                   message.c_str());
    else
      std::fprintf(stderr, "parking: cannot start OpenGL (%s); run with --headless\n", message.c_str());
    return 2;
  }
  std::string why;
  std::unique_ptr<engine::GlRenderer> renderer = engine::GlRenderer::Create(window, {}, &why);
  if (!renderer) {
    std::fprintf(stderr, "parking: the renderer cannot start (%s); run with --headless\n", why.c_str());
    return 2;
  }
  int w = 0, h = 0;
  window->DrawableSize(w, h);
  engine::Log::Infof("Window {}x{} on {}, {}", w, h, window->videoDriver(), renderer->glVersion());
  b.clock = std::make_unique<engine::RealClock>();
  b.input = std::make_unique<engine::SdlInput>(window);
  b.renderer = std::move(renderer);
  b.audio = engine::CreateAudioDevice();
  b.services = std::make_unique<engine::SystemServices>();
  return 0;
}

/// --level and --car: the save record as the menus would leave it (mode, level, car, the level
/// unlocked). A car without a template is a bad value: one line and exit code 2.
int ApplyLevelOptions(const Options& options) {
  if (!options.levelMode && !options.carNumber) return 0;
  if (options.carNumber &&
      !std::filesystem::exists(engine::Resources::PathOf("Cars/Car" + std::to_string(*options.carNumber)))) {
    std::fprintf(stderr, "parking: --car: there is no car %d\n", *options.carNumber);
    return 2;
  }
  state::SaveLoadManager::LoadGame();
  state::SaveData& s = state::SaveData::Instance;
  if (options.carNumber) s.CurrentCar = *options.carNumber - 1;
  if (options.levelMode) {
    s.CurrentMode = *options.levelMode;
    s.CurrentLevel = options.levelNumber - 1;
    int32_t* counter = *options.levelMode == 0   ? &s.StarterModeLevelUnlocked
                       : *options.levelMode == 1 ? &s.ArcadeModeLevelUnlocked
                                                 : &s.CarrerModeLevelUnlocked;
    *counter = std::max(*counter, s.CurrentLevel);
  }
  state::SaveLoadManager::SaveGame();
  return 0;
}

}  // namespace

int Run(const Options& options) {
  std::shared_ptr<engine::InputReplay> replay;
  if (options.replayInput) {
    std::string error;
    replay = engine::InputReplay::Load(*options.replayInput, &error);
    if (!replay) {
      std::fprintf(stderr, "parking: --replay-input: %s\n", error.c_str());
      return 2;
    }
  }

  // A replay repeats the recorded run: its seed and scene unless the command line says otherwise.
  uint64_t seed = options.seed ? *options.seed : replay ? replay->header().seed : std::random_device{}();
  std::string scene = !options.scene.empty() ? options.scene : replay ? replay->header().scene : scenes::DefaultScene();

  engine::World::Config config;
  config.dataDir = ResolveDataDir(options.dataDir);
  if (const char* assets = std::getenv("PARKING_ASSETS_DIR"); assets && *assets) config.assetsDir = assets;
  config.seed = seed;
  config.backends = HeadlessBackends();
  if (!options.headless)
    if (int code = WindowBackends(options, config.backends)) return code;
  if (replay) replay->Attach(config.backends);

  std::shared_ptr<engine::InputRecorder> recorder;
  if (options.recordInput) {
    std::string error;
    recorder = engine::InputRecorder::Open(*options.recordInput, {seed, scene}, &error);
    if (!recorder) {
      std::fprintf(stderr, "parking: --record-input: %s\n", error.c_str());
      return 2;
    }
    recorder->Attach(config.backends);
  }

  if (options.levelMode && options.scene.empty()) scene = levelplay::ModeScene(*options.levelMode);
  engine::World world(std::move(config));
  if (int code = ApplyLevelOptions(options)) return code;
  scenes::RegisterAll(world, scene);
  if (!world.FindScene(scene)) {
    std::fprintf(stderr, "parking: unknown scene \"%s\"\n", scene.c_str());
    return 2;
  }
  // The boot scene starts the long-lived services, then opens `scene` at the end of frame 1.
  world.LoadSceneNow(scenes::kBootScene);

  while (!world.quitRequested()) {
    if (replay && replay->finished()) break;
    world.Tick();
    if (options.frames && world.time().frameCount >= *options.frames) break;
    if (options.seconds && world.time().realtimeSinceStartup >= *options.seconds) break;
  }
  int code = 0;
  if (options.screenshot && !world.renderer().SaveScreenshot(*options.screenshot)) code = 1;
  if (recorder && !recorder->Close()) code = 1;
  return code;
}

}  // namespace app
