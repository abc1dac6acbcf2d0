#include "app/App.h"

#include <cstdio>
#include <cstdlib>

#include "platform/engine/Engine.h"
#include "platform/engine/audio/AudioDevice.h"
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

}  // namespace

int Run(const Options& options) {
  engine::World::Config config;
  config.dataDir = ResolveDataDir(options.dataDir);
  if (const char* assets = std::getenv("PARKING_ASSETS_DIR"); assets && *assets) config.assetsDir = assets;
  config.seed = options.seed;
  config.backends = HeadlessBackends();
  if (!options.headless) {
    // Until the window backend lands, a windowed run keeps real time on null devices.
    config.backends.clock = std::make_unique<engine::RealClock>();
    config.backends.services = std::make_unique<engine::SystemServices>();
    config.backends.audio = engine::CreateAudioDevice();
  }

  engine::World world(std::move(config));
  scenes::RegisterAll(world);
  std::string scene = options.scene.empty() ? scenes::DefaultScene() : options.scene;
  if (!world.FindScene(scene)) {
    std::fprintf(stderr, "parking: unknown scene \"%s\"\n", scene.c_str());
    return 2;
  }
  world.LoadSceneNow(scene);

  while (!world.quitRequested()) {
    world.Tick();
    if (options.frames && world.time().frameCount >= *options.frames) break;
    if (options.seconds && world.time().realtimeSinceStartup >= *options.seconds) break;
  }
  if (options.screenshot && !world.renderer().SaveScreenshot(*options.screenshot)) return 1;
  return 0;
}

}  // namespace app
