#include "app/App.h"

#ifdef __EMSCRIPTEN__
#include "app/WebLoop.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/engine/Engine.h"
#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/input/InputRecording.h"
#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/sdl/SdlInput.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "scenes/Boot.h"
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

#ifdef __EMSCRIPTEN__
  // The browser calls each frame after Run's stack is gone, so the world lives on the heap
  // for as long as the page does.
  engine::World& world = *new engine::World(std::move(config));
#else
  engine::World world(std::move(config));
#endif
  scenes::RegisterAll(world, scene);
  if (!world.FindScene(scene)) {
    std::fprintf(stderr, "parking: unknown scene \"%s\"\n", scene.c_str());
    return 2;
  }
  // The boot scene starts the long-lived services, then opens `scene` at the end of frame 1.
  world.LoadSceneNow(scenes::kBootScene);

#ifdef __EMSCRIPTEN__
  RunFramesInBrowser([w = &world] {
    w->Tick();
    return !w->quitRequested();
  });
#else
  while (!world.quitRequested()) {
    if (replay && replay->finished()) break;
    world.Tick();
    if (options.frames && world.time().frameCount >= *options.frames) break;
    if (options.seconds && world.time().realtimeSinceStartup >= *options.seconds) break;
  }
#endif
  int code = 0;
  if (options.screenshot && !world.renderer().SaveScreenshot(*options.screenshot)) code = 1;
  if (recorder && !recorder->Close()) code = 1;
  return code;
}

}  // namespace app
