// gallery: the fixed set of screenshots for reviewing how the game looks. For each window size it
// opens the game's scenes in a real window on a fixed 60 Hz clock and writes PNGs: every car in
// three quarters, the garage, the test drive in the chase and top views at its start, reversing
// and parked, and dressed levels at their start in both views. Run it under a display
// (scripts/gallery.sh).
//
//   gallery OUT_DIR [WIDTHxHEIGHT...]      (default 1280x720 and 1680x720: 16:9 and 21:9)
#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/input/InputRecording.h"
#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "platform/engine/ui/Ui.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/vehicle/Vehicle.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "scenes/TestDrive.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace fs = std::filesystem;
using engine::Vector3;

namespace {

/// One window, its renderer and a world on a fixed clock with scripted input.
class Stage {
 public:
  bool Open(int width, int height, std::string* why) {
    engine::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.vsync = false;
    window_ = engine::SdlWindow::Open(wo, nullptr, why);
    if (!window_) return false;
    // What `auto` picks: low on a software renderer, high on a GPU.
    const engine::RenderQuality q = engine::CurrentContextIsSoftware() ? engine::RenderQuality::Low : engine::RenderQuality::High;
    auto renderer = engine::GlRenderer::Create(window_, engine::RendererSettingsFor(q), why);
    if (!renderer) return false;
    gl_ = renderer.get();
    engine::World::Config config;
    config.dataDir = dir_.path();
    config.seed = 7;
    config.backends.renderer = std::move(renderer);
    config.backends.clock = std::make_unique<engine::FixedStepClock>(1.0 / 60.0);
    auto input = std::make_unique<engine::ScriptedInput>();
    input_ = input.get();
    config.backends.input = std::move(input);
    world_ = std::make_unique<engine::World>(std::move(config));
    world_->screen().width = width;
    world_->screen().height = height;
    scenes::RegisterAll(*world_);
    world_->LoadSceneNow(scenes::kBootScene);
    return true;
  }
  engine::World& world() { return *world_; }
  engine::ScriptedInput& input() { return *input_; }

  /// Opens `scene` with the save naming car `car` (1-based) and, for a mode, level `level`.
  void Play(const std::string& scene, int car, int mode = -1, int level = 1) {
    state::SaveLoadManager::LoadGame();
    state::SaveData& s = state::SaveData::Instance;
    s.CurrentCar = car - 1;
    if (mode >= 0) {
      s.CurrentMode = mode;
      s.CurrentLevel = level - 1;
      int32_t* unlocked = mode == 0 ? &s.StarterModeLevelUnlocked : mode == 1 ? &s.ArcadeModeLevelUnlocked : &s.CarrerModeLevelUnlocked;
      *unlocked = std::max(*unlocked, s.CurrentLevel);
    }
    state::SaveLoadManager::SaveGame();
    world_->LoadSceneNow(scene);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) world_->Tick();
  }
  bool Shot(const fs::path& file) {
    world_->Tick();
    const bool ok = gl_->SaveScreenshot(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.string().c_str());
    return ok;
  }
  vehicle::CarCamera* rig() { return world_->FindObjectOfType<vehicle::CarCamera>(); }
  /// Where the named widget was drawn last frame (window pixels), if it was.
  std::optional<engine::Vector2> Widget(std::string_view name) {
    engine::UiSystem* ui = world_->GetSystem<engine::UiSystem>();
    auto e = ui ? ui->FindVisible(name) : std::nullopt;
    if (!e) return std::nullopt;
    return e->centre();
  }
  vehicle::CarController* car() { return vehicle::VehicleRegistry::ActivePlayerVehicle(*world_); }

 private:
  engine::testing::TempDir dir_;
  std::shared_ptr<engine::SdlWindow> window_;
  engine::GlRenderer* gl_ = nullptr;
  engine::ScriptedInput* input_ = nullptr;
  std::unique_ptr<engine::World> world_;
};

/// The rig's camera moved to look at the car from its front left, a little above: the garage's
/// view of a car. The follow camera is switched off so it stays there.
void ThreeQuarters(Stage& s) {
  vehicle::CarCamera* rig = s.rig();
  vehicle::CarController* car = s.car();
  if (!rig || !car) return;
  rig->SetEnabled(false);
  const engine::Transform& t = car->transform();
  const Vector3 look = t.position() + Vector3(0, 0.7f, 0);
  const Vector3 from = t.position() + t.forward() * 4.6f - t.right() * 4.0f + Vector3(0, 1.9f, 0);
  rig->transform().SetPositionAndRotation(from, engine::LookRotation(look - from));
  if (engine::GameObject* ui = s.world().Find("DrivingCanvas")) ui->SetActive(false);
}

int Run(const fs::path& out, int width, int height) {
  const std::string tag = fmt::format("{}x{}", width, height);
  int failures = 0;
  auto shot = [&](Stage& s, const std::string& name) { failures += s.Shot(out / fmt::format("{}-{}.png", tag, name)) ? 0 : 1; };
  std::string why;

  for (int car = 1; car <= 6; ++car) {
    Stage s;
    if (!s.Open(width, height, &why)) return std::fprintf(stderr, "gallery: %s\n", why.c_str()), 99;
    s.Play(scenes::kTestDriveScene, car);
    s.Step(60);
    ThreeQuarters(s);
    shot(s, fmt::format("car{}-three-quarters", car));
  }

  {
    // The garage as the menu opens it: the showroom's car, its wheels and arches from the side.
    Stage s;
    if (!s.Open(width, height, &why)) return std::fprintf(stderr, "gallery: %s\n", why.c_str()), 99;
    s.Play(frontend::kMainMenuScene, 1);
    s.Step(90);
    // A fresh save asks for consent first; then the way in.
    for (const char* button : {"AcceptBtn", "GarageBtn"}) {
      if (auto at = s.Widget(button)) {
        s.input().TouchDown(1, *at);
        s.Step(1);
        s.input().TouchUp(1, *at);
      }
      s.Step(60);
    }
    // Past the loading card (a second and the large banner's close).
    s.Step(240);
    shot(s, "garage");
  }

  {
    // The test drive: its start in both views, then backing up as a thumb would: a tap on D/R,
    // then the gas held.
    Stage s;
    if (!s.Open(width, height, &why)) return std::fprintf(stderr, "gallery: %s\n", why.c_str()), 99;
    s.Play(scenes::kTestDriveScene, 1);
    s.Step(60);
    shot(s, "testdrive-start-chase");
    s.rig()->SetView(vehicle::CarCamera::View::Top);
    s.Step(60);
    shot(s, "testdrive-start-top");
    s.rig()->SetView(vehicle::CarCamera::View::Chase);
    s.Step(40);
    auto reverse = s.Widget("ReverseButton"), gas = s.Widget("GasPedal");
    if (!reverse || !gas) return std::fprintf(stderr, "gallery: no reverse button or gas pedal on screen\n"), 99;
    s.input().TouchDown(2, *reverse);
    s.Step(1);
    s.input().TouchUp(2, *reverse);
    s.Step(1);
    s.input().TouchDown(1, *gas);
    s.Step(80);
    shot(s, "testdrive-reversing");
    s.input().TouchUp(1, *gas);
  }

  {
    // The recorded drive into the bay (the one CI replays), then both views of the parked car.
    Stage s;
    if (!s.Open(width, height, &why)) return std::fprintf(stderr, "gallery: %s\n", why.c_str()), 99;
    s.Play(scenes::kTestDriveScene, 1);
    auto replay = engine::InputReplay::Load(fs::path(PARKING_TESTS_DIR) / "test_drive_park.jsonl");
    if (!replay) return std::fprintf(stderr, "gallery: %s\n", replay.error().c_str()), 99;
    // The recording's touches are window pixels of the size it was made at (1280x720). The
    // controls keep their size by the height and stand at their own side of the screen: the
    // wheel at the left, the pedals at the right, so a wider window moves only the right half.
    const float k = static_cast<float>(height) / 720.0f, w = static_cast<float>(width);
    const auto& frames = (*replay)->frames();
    for (size_t i = 0; i < frames.size(); ++i) {
      for (engine::InputEvent e : frames[i].events) {
        if (e.type == engine::InputEvent::Type::TouchDown || e.type == engine::InputEvent::Type::TouchMove ||
            e.type == engine::InputEvent::Type::TouchUp)
          e.x = e.x < 640.0f ? e.x * k : w - (1280.0f - e.x) * k, e.y *= k;
        s.input().Push(e);
      }
      s.Step(1);
    }
    s.Step(30);
    shot(s, "testdrive-parked-chase");
    s.rig()->SetView(vehicle::CarCamera::View::Top);
    s.Step(60);
    shot(s, "testdrive-parked-top");
  }

  // Dressed levels, one of each setting, at their start: after the preview hands over.
  const struct {
    int mode, level;
    const char* name;
  } levels[] = {{0, 6, "starter6"}, {1, 5, "arcade5"}, {2, 4, "career4"}, {1, 13, "arcade13"},
                 // The bay behind the car at the start: the arrow shows the way.
                 {0, 5, "starter5"}};
  for (const auto& l : levels) {
    Stage s;
    if (!s.Open(width, height, &why)) return std::fprintf(stderr, "gallery: %s\n", why.c_str()), 99;
    s.Play(levelplay::ModeScene(l.mode), 1, l.mode, l.level);
    s.Step(20);
    shot(s, std::string(l.name) + "-preview");
    s.Step(400);
    shot(s, std::string(l.name) + "-start-chase");
    if (vehicle::CarCamera* rig = s.rig()) rig->SetView(vehicle::CarCamera::View::Top);
    s.Step(60);
    shot(s, std::string(l.name) + "-start-top");
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gallery OUT_DIR [WIDTHxHEIGHT...]\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  std::vector<std::pair<int, int>> sizes;
  for (int i = 2; i < argc; ++i) {
    int w = 0, h = 0;
    if (std::sscanf(argv[i], "%dx%d", &w, &h) != 2 || w < 320 || h < 240 || w > 4096 || h > 4096) {
      std::fprintf(stderr, "gallery: \"%s\" is not a window size such as 1280x720\n", argv[i]);
      return 2;
    }
    sizes.push_back({w, h});
  }
  if (sizes.empty()) sizes = {{1280, 720}, {1680, 720}};
  int failures = 0;
  for (auto [w, h] : sizes) {
    int r = Run(out, w, h);
    if (r == 99) return 1;
    failures += r;
  }
  return failures == 0 ? 0 : 1;
}
