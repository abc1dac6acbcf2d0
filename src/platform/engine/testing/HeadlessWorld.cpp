/*
 * Drives a World by hand, so a test can run it frame by frame and look into its backends. The
 * constructor settles the data directory, then starts the log capture, then calls Create, which
 * moves the backends into the World's config but keeps plain pointers to them. Restart replaces
 * those backends, so references taken from the accessors before it must be fetched again. The
 * directory and the captured lines carry over.
 */
#include "platform/engine/testing/HeadlessWorld.h"

#include <cstdlib>
#include <random>

namespace engine::testing {

LogCapture::LogCapture() {
  // The sink holds `this`, so nested captures must end in reverse order: each destructor puts back
  // the sink it found.
  previous_ = Log::SetSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
    if (level != LogLevel::Info && previous_) previous_(level, text);
  });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view text, std::optional<LogLevel> level) const {
  for (const Line& l : lines_)
    if (l.text.find(text) != std::string::npos && (!level || l.level == *level)) return true;
  return false;
}

int LogCapture::Count(LogLevel level) const {
  int n = 0;
  for (const Line& l : lines_) n += l.level == level;
  return n;
}

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (int i = 0; i < 100; ++i) {
    auto candidate = base / ("parking-test-" + std::to_string(rd()));
    std::error_code ec;
    // False means a name already taken as well as an error; either way the loop draws another
    // number.
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void CopyShippedSettings(const std::filesystem::path& assetsDir) {
  std::filesystem::create_directories(assetsDir);
  std::filesystem::copy_file(std::filesystem::path(PARKING_ASSETS_DIR) / "settings.json", assetsDir / "settings.json",
                             std::filesystem::copy_options::overwrite_existing);
}

HeadlessWorld::HeadlessWorld() : HeadlessWorld(Options{}) {}

HeadlessWorld::HeadlessWorld(Options options) : options_(std::move(options)) {
  if (options_.dataDir.empty()) {
    temp_ = std::make_unique<TempDir>();
    dataDir_ = temp_->path();
  } else {
    dataDir_ = options_.dataDir;
  }
  log_ = std::make_unique<LogCapture>();
  Create();
}

HeadlessWorld::~HeadlessWorld() { world_.reset(); }

void HeadlessWorld::Create() {
  World::Config config;
  config.dataDir = dataDir_;
  config.assetsDir = options_.assetsDir;
  config.seed = options_.seed;
  auto clock = std::make_unique<FixedStepClock>(options_.frameStep);
  auto input = std::make_unique<ScriptedInput>();
  auto audio = std::make_unique<NullAudioDevice>();
  auto renderer = std::make_unique<NullRenderer>();
  auto services = std::make_unique<StubServices>();
  clock_ = clock.get();
  input_ = input.get();
  audio_ = audio.get();
  renderer_ = renderer.get();
  services_ = services.get();
  config.backends.clock = std::move(clock);
  config.backends.input = std::move(input);
  config.backends.audio = std::move(audio);
  config.backends.renderer = std::move(renderer);
  config.backends.services = std::move(services);
  world_ = std::make_unique<World>(std::move(config));
}

void HeadlessWorld::Step(int frames) {
  for (int i = 0; i < frames; ++i) world_->Tick();
}

void HeadlessWorld::StepSeconds(double seconds) {
  // The 1e-9 slack absorbs rounding in the summed steps: at 1/60 s, half a second ends after 30
  // ticks even if the sum falls a hair short of 0.5.
  double end = world_->time().realtimeSinceStartup + seconds - 1e-9;
  while (world_->time().realtimeSinceStartup < end) world_->Tick();
}

void HeadlessWorld::Restart() {
  // The old World must be gone before Create runs, or two of them would share the data directory
  // and the new one could read it before the last writes.
  world_.reset();
  Create();
}

}  // namespace engine::testing
