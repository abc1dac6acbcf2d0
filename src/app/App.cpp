#include "app/App.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "autopilot/Autopilot.h"
#include "autoplay/Autoplay.h"
#include "platform/engine/Engine.h"
#include "platform/engine/audio/AudioDevice.h"
#include "platform/engine/input/InputRecording.h"
#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/sdl/SdlInput.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "scenes/Boot.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"
#include "scenes/Scenes.h"

#if defined(__linux__)
#include <time.h>
#include <unistd.h>
#endif

namespace app {

std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& fromCommandLine) {
  if (fromCommandLine) return *fromCommandLine;
  if (const char* env = std::getenv("PARKING_DATA_DIR"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "parking";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "parking";
  return std::filesystem::current_path() / "parking-data";
}

std::filesystem::path ResolveAssetsDir() {
  if (const char* env = std::getenv("PARKING_ASSETS_DIR"); env && *env) return env;
  return {};  // the world's default: the source tree's assets/
}

namespace {

// Taken while the program's statics are set up: the fallback origin where /proc cannot say.
const std::chrono::steady_clock::time_point g_loaded = std::chrono::steady_clock::now();

double SecondsSinceLoaded() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_loaded).count();
}

}  // namespace

double MillisecondsSinceProcessStart() {
#if defined(__linux__)
  // Field 22 of /proc/self/stat is the start in clock ticks since boot; CLOCK_BOOTTIME is the
  // same origin. Ticks are 10 ms, so the figure is good to about that.
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');  // the command name may hold spaces
  timespec now{};
  long ticks = sysconf(_SC_CLK_TCK);
  if (close != std::string::npos && ticks > 0 && clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i)
      if (i == 22) {
        double started = std::stod(field) / static_cast<double>(ticks);
        double sinceBoot = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
        double sinceStart = (sinceBoot - started) * 1000.0;
        // The start is the fork: a script that execs the game (play.sh) started long before
        // the game did. Then the program's loading is the best origin there is.
        double sinceLoaded = SecondsSinceLoaded() * 1000.0;
        return sinceStart - sinceLoaded > 1000.0 ? sinceLoaded : sinceStart;
      }
  }
#endif
  return SecondsSinceLoaded() * 1000.0;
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


/// The "quality" setting, read from the same files the world reads (the renderer is made
/// before the world); a bad value is a warning and auto.
QualityChoice QualityFromSettings(const std::filesystem::path& assetsDir, const std::filesystem::path& dataDir) {
  engine::Settings settings;
  // An unusable shipped file is reported once, by the world made next; here it means "auto".
  if (engine::Status shipped =
          settings.LoadShipped((assetsDir.empty() ? std::filesystem::path(PARKING_ASSETS_DIR) : assetsDir) / "settings.json");
      shipped)
    settings.LoadOverride(dataDir / "settings.json");
  std::string name = settings.GetString("quality", "auto");
  std::optional<QualityChoice> q = ParseQuality(name);
  if (!q) engine::Log::Warningf("The setting \"quality\": \"{}\" is not low, medium, high or auto; using auto", name);
  return q.value_or(QualityChoice::Auto);
}

/// Auto: the highest level the renderer affords. A renderer that draws on the CPU gets the
/// level whose 1280x720 frame fits 12 ms here (docs/rendering.md); a GPU gets the top level.
engine::RenderQuality ResolveQuality(QualityChoice choice) {
  switch (choice) {
    case QualityChoice::Low: return engine::RenderQuality::Low;
    case QualityChoice::Medium: return engine::RenderQuality::Medium;
    case QualityChoice::High: return engine::RenderQuality::High;
    case QualityChoice::Auto: break;
  }
  return engine::CurrentContextIsSoftware() ? engine::RenderQuality::Low : engine::RenderQuality::High;
}

/// The window, its renderer and its input.
engine::Status WindowBackends(const Options& options, QualityChoice quality, engine::Backends& b,
                              StartupTimes& startup) {
  engine::WindowOptions wo;
  wo.width = options.windowWidth;
  wo.height = options.windowHeight;
  wo.fullscreen = options.fullscreen;
  engine::WindowError error = engine::WindowError::None;
  std::string message;
  std::shared_ptr<engine::SdlWindow> window = engine::SdlWindow::Open(wo, &error, &message);
  if (!window) {
    if (error == engine::WindowError::NoDisplay)
      return engine::Fail("no display could be opened (" + message + "); run with --headless, or under xvfb-run");
    return engine::Fail("cannot start OpenGL (" + message + "); run with --headless");
  }
  startup.window = MillisecondsSinceProcessStart();
  engine::RenderQuality level = ResolveQuality(quality);
  std::string why;
  std::unique_ptr<engine::GlRenderer> renderer =
      engine::GlRenderer::Create(window, engine::RendererSettingsFor(level), &why);
  if (!renderer) return engine::Fail("the renderer cannot start (" + why + "); run with --headless");
  startup.renderer = MillisecondsSinceProcessStart();
  int w = 0, h = 0;
  window->DrawableSize(w, h);
  engine::Log::Infof("Window {}x{} on {}, {}, quality {}{}, vsync {}", w, h, window->videoDriver(),
                     renderer->glVersion(), engine::QualityName(level), quality == QualityChoice::Auto ? " (auto)" : "",
                     window->swapIntervalSet() ? "on" : "not offered");
  b.clock = std::make_unique<engine::RealClock>();
  b.input = std::make_unique<engine::SdlInput>(window);
  b.renderer = std::move(renderer);
  b.audio = engine::CreateAudioDevice();
  b.services = std::make_unique<engine::SystemServices>();
  return {};
}

/// A headless run's last state, drawn once by a real renderer in an off-screen window: the
/// picture of a run that went wrong without drawing every frame of it.
bool DrawFinalFrame(engine::World& world, const Options& options, const std::filesystem::path& file) {
  // No display wanted, nor needed: EGL off-screen, unless the caller named a driver.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (!driver || !*driver) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  engine::WindowOptions wo;
  wo.width = world.screen().width;
  wo.height = world.screen().height;
  engine::WindowError error = engine::WindowError::None;
  std::string message;
  std::shared_ptr<engine::SdlWindow> window = engine::SdlWindow::Open(wo, &error, &message);
  if (!window) {
    engine::Log::Errorf("--final-frame: no off-screen window ({})", message);
    return false;
  }
  std::string why;
  std::unique_ptr<engine::GlRenderer> renderer = engine::GlRenderer::Create(
      window, engine::RendererSettingsFor(ResolveQuality(options.quality.value_or(QualityChoice::Low))), &why);
  if (!renderer) {
    engine::Log::Errorf("--final-frame: the renderer cannot start ({})", why);
    return false;
  }
  renderer->Render(world);
  return renderer->SaveScreenshot(file);
}

bool QuitsOnEscape() {
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
  return false;  // there Escape is the back button, which the scenes handle
#else
  return true;
#endif
}

/// --level and --car: the save record as the menus would leave it (mode, level, car, the level
/// unlocked). A car without a template is a bad value: one line and exit code 2.
engine::Status ApplyLevelOptions(const Options& options) {
  if (!options.levelMode && !options.carNumber) return {};
  if (options.carNumber &&
      !std::filesystem::exists(engine::Resources::PathOf("Cars/Car" + std::to_string(*options.carNumber))))
    return engine::Fail("--car: there is no car " + std::to_string(*options.carNumber));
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
  return {};
}

}  // namespace

engine::Result<std::unique_ptr<App>> App::Start(const Options& options) {
  std::unique_ptr<App> app(new App());
  app->options_ = options;
  app->startup_.main = MillisecondsSinceProcessStart();
  if (options.replayInput) {
    engine::Result<std::shared_ptr<engine::InputReplay>> loaded = engine::InputReplay::Load(*options.replayInput);
    if (!loaded) return engine::Fail("--replay-input: " + loaded.error());
    app->replay_ = std::move(*loaded);
  }
  const std::shared_ptr<engine::InputReplay>& replay = app->replay_;

  // A replay repeats the recorded run: its seed and scene unless the command line says otherwise.
  // The autopilot's runs repeat themselves: a fixed seed unless one is given.
  uint64_t seed = options.seed ? *options.seed : replay ? replay->header().seed : options.autopilot || options.autoplay ? 1 : std::random_device{}();
  std::string scene = !options.scene.empty() ? options.scene : replay ? replay->header().scene : scenes::DefaultScene();
  if (options.levelMode && options.scene.empty()) scene = levelplay::ModeScene(*options.levelMode);
  // Before any window opens: a typo should not cost a start-up.
  std::vector<std::string> names = scenes::SceneNames();
  if (std::find(names.begin(), names.end(), scene) == names.end()) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    return engine::Fail("unknown scene \"" + scene + "\"; the scenes are " + list);
  }

  engine::World::Config config;
  config.dataDir = ResolveDataDir(options.dataDir);
  config.assetsDir = ResolveAssetsDir();
  config.seed = seed;
  config.backends = HeadlessBackends();
  if (!options.headless) {
    QualityChoice quality = options.quality ? *options.quality : QualityFromSettings(config.assetsDir, config.dataDir);
    if (engine::Status s = WindowBackends(options, quality, config.backends, app->startup_); !s)
      return engine::Fail(s.error());
    app->windowed_ = true;
    app->frameInterval_ = options.fps > 0 ? 1.0 / options.fps : 0.0;
  }
  if (replay) replay->Attach(config.backends);
  if (options.autopilot) {
    autopilot::AutopilotInput::Settings pilot;
    pilot.mode = *options.levelMode;
    pilot.index = options.levelNumber;
    pilot.car = options.carNumber.value_or(1);
    auto hands = std::make_unique<autopilot::AutopilotInput>(pilot, std::move(config.backends.input));
    app->autopilot_ = hands.get();
    config.backends.input = std::move(hands);
  }
  if (options.autoplay) {
    autoplay::AutoplayInput::Settings play;
    play.modes = *options.autoplay;
    auto hands = std::make_unique<autoplay::AutoplayInput>(play, std::move(config.backends.input));
    app->autoplay_ = hands.get();
    config.backends.input = std::move(hands);
  }

  if (options.recordInput) {
    engine::Result<std::shared_ptr<engine::InputRecorder>> opened =
        engine::InputRecorder::Open(*options.recordInput, {seed, scene});
    if (!opened) return engine::Fail("--record-input: " + opened.error());
    app->recorder_ = std::move(*opened);
    app->recorder_->Attach(config.backends);
  }

  app->world_ = std::make_unique<engine::World>(std::move(config));
  app->startup_.world = MillisecondsSinceProcessStart();
  engine::World& world = *app->world_;
  if (app->autopilot_) app->autopilot_->Bind(world);
  if (app->autoplay_) app->autoplay_->Bind(world);
  // Unusable shipped settings: the world has logged the one line; no scene (and so no save
  // file) is touched, the first Frame() ends the run and Finish() exits 2.
  if (!world.assetFailure().empty()) return app;
  if (engine::Status s = ApplyLevelOptions(options); !s) return engine::Fail(s.error());
  scenes::RegisterAll(world, scene);
  // The boot scene's services are awake once it is built; opening the first scene now, rather
  // than at the end of frame 1, makes the first frame shown a picture of that scene.
  world.LoadSceneNow(scenes::kBootScene);
  world.LoadSceneNow(scene);
  app->startup_.scene = MillisecondsSinceProcessStart();
  return app;
}

App::~App() = default;

void App::ApplySafeArea() {
  if (!options_.safeArea) return;
  // The window may change size, so the inset is applied afresh before every frame.
  engine::ScreenState& s = world_->screen();
  const auto& [l, t, r, b] = *options_.safeArea;
  s.safeAreaSet = true;
  s.safeArea = {static_cast<float>(l), static_cast<float>(b), static_cast<float>(std::max(1, s.width - l - r)),
                static_cast<float>(std::max(1, s.height - t - b))};
}

bool App::Frame() {
  engine::World& world = *world_;
  if (world.quitRequested() || (replay_ && replay_->finished()) || (autopilot_ && autopilot_->done()) ||
      (autoplay_ && autoplay_->done()))
    return false;
  // An overlay (a full-screen ad, a fade) takes Escape for itself.
  bool overlay = world.inputBlocked();
  ApplySafeArea();
  world.Tick();
  if (!firstFrameDone_) {
    firstFrameDone_ = true;
    startup_.firstFrame = MillisecondsSinceProcessStart();
    if (windowed_)
      engine::Log::Infof("Start-up (ms since the process started): main {:.0f}, window {:.0f}, renderer {:.0f}, "
                         "world {:.0f}, first scene {:.0f}, first frame shown {:.0f}",
                         startup_.main, startup_.window, startup_.renderer, startup_.world, startup_.scene,
                         startup_.firstFrame);
  }
  if (options_.autoplayShots && world.time().realtimeSinceStartup >= nextShot_) {
    // A picture every few seconds of the run, numbered in order, for a contact sheet.
    nextShot_ = world.time().realtimeSinceStartup + 3.0;
    std::error_code ec;
    std::filesystem::create_directories(*options_.autoplayShots, ec);
    char name[32];
    std::snprintf(name, sizeof name, "shot-%04d.png", shots_++);
    world.renderer().SaveScreenshot(*options_.autoplayShots / name);
  }
  if (windowed_ && !overlay && QuitsOnEscape() && world.input().GetKeyDown(engine::KeyCode::Escape))
    world.RequestQuit();
  if (options_.frames && world.time().frameCount >= *options_.frames) return false;
  // The fixed clock adds 1/60 a frame, so 120 frames sum to a hair under 2 s: without the
  // tolerance --seconds 2 played 121.
  if (options_.seconds && world.time().realtimeSinceStartup >= *options_.seconds - 1e-9) return false;
  return !world.quitRequested();
}

int App::Finish() {
  // A broken asset (logged where it was met) ends the run as a bad command line does.
  if (!world_->assetFailure().empty()) return 2;
  const engine::TimeState& t = world_->time();
  if (windowed_ && t.realtimeSinceStartup > 0)
    engine::Log::Infof("{} frames in {:.1f} s: {:.1f} a second", t.frameCount, t.realtimeSinceStartup,
                       t.frameCount / t.realtimeSinceStartup);
  // Without it a headless run ends in silence, and one cannot tell how far it got.
  if (!windowed_)
    engine::Log::Infof("{} frames headless: {:.1f} s of game time in {:.2f} s", t.frameCount, t.realtimeSinceStartup,
                       (MillisecondsSinceProcessStart() - startup_.main) / 1000.0);
  int code = 0;
  if (options_.screenshot && !world_->renderer().SaveScreenshot(*options_.screenshot)) code = 1;
  if (options_.finalFrame && !DrawFinalFrame(*world_, options_, *options_.finalFrame)) code = 1;
  if (options_.uiTree) {
    if (engine::Status s = engine::Files::WriteAtomic(*options_.uiTree, frontend::UiTreeJson(*world_) + "\n"); !s) {
      engine::Log::Errorf("--ui-tree: {}", s.error());
      code = 1;
    }
  }
  if (recorder_ && !recorder_->Close()) code = 1;
  if (autoplay_) {
    const autoplay::Summary& summary = autoplay_->Finish();
    std::printf("%s\n", summary.Json().c_str());
    std::fflush(stdout);
    engine::Log::Infof("Autoplay: {:.1f} s of game time in {:.1f} s of wall time", summary.gameSeconds,
                       (MillisecondsSinceProcessStart() - startup_.main) / 1000.0);
    if (summary.ExitCode() != 0) code = 1;
  }
  if (autopilot_) {
    std::printf("%s\n", autopilot_->report().Json().c_str());
    std::fflush(stdout);
    if (autopilot_->report().ExitCode() != 0) code = 1;
  }
  return code;
}

FramePacer::FramePacer(double intervalSeconds)
    : interval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(intervalSeconds))),
      next_(std::chrono::steady_clock::now() + interval_) {}

void FramePacer::Wait() {
  if (interval_.count() <= 0) return;
  auto now = std::chrono::steady_clock::now();
  if (now >= next_) {
    // Late: start counting again from now instead of rushing frames to catch up.
    next_ = now + interval_;
    return;
  }
  std::this_thread::sleep_until(next_);
  next_ += interval_;
}

int Run(const Options& options) {
  engine::Files::IgnoreFileSizeSignal();
  engine::Result<std::unique_ptr<App>> started = App::Start(options);
  if (!started) {
    std::fprintf(stderr, "parking: %s\n", started.error().c_str());
    return 2;
  }
  App& app = *started.value();
  FramePacer pacer(app.frameInterval());
  while (app.Frame()) pacer.Wait();
  return app.Finish();
}

}  // namespace app
