// The garage drawn by the GL renderer in an off-screen window at 16:9 and at 21:9 with a notch's
// inset: the owned car, a locked one, a paint preview, the rims close-up, an offer, the
// not-enough panel, and a level whose car wears the bought paint, each checked in coarse
// regions. With PARKING_SHOT_DIR set the frames are also written there as PNG, for looking at.
// Without a GL context the test is skipped with the reason.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "frontend/Frontend.h"
#include "garage/Garage.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"
#include "support/Gl.h"

namespace {

using state::CarData;
using state::SaveData;

struct Rgb {
  float r = 0, g = 0, b = 0;
  float Luma() const { return 0.3f * r + 0.59f * g + 0.11f * b; }
  float Distance(const Rgb& o) const { return std::fabs(r - o.r) + std::fabs(g - o.g) + std::fabs(b - o.b); }
};

class GarageFrame {
 public:
  GarageFrame(int width, int height, float left, float right) : width_(width), height_(height), left_(left), right_(right) {}
  bool Open(std::string& why, const std::function<void(SaveData&)>& prepare, const std::string& scene) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowOptions wo;
    wo.width = width_;
    wo.height = height_;
    wo.vsync = false;
    window_ = engine::SdlWindow::Open(wo, nullptr, &why);
    if (!window_) return false;
    auto renderer = engine::GlRenderer::Create(window_, {1, 1024, false, 1.0f}, &why);
    if (!renderer) return false;
    renderer_ = renderer.get();
    engine::World::Config config;
    config.dataDir = temp_.path();
    config.seed = 1;
    config.backends.clock = std::make_unique<engine::FixedStepClock>(1.0 / 60.0);
    config.backends.input = std::make_unique<engine::ScriptedInput>();
    config.backends.audio = std::make_unique<engine::NullAudioDevice>();
    config.backends.services = std::make_unique<engine::StubServices>();
    config.backends.renderer = std::move(renderer);
    world_ = std::make_unique<engine::World>(std::move(config));
    engine::ScreenState& s = world_->screen();
    s.width = width_;
    s.height = height_;
    s.safeAreaSet = left_ + right_ > 0;
    s.safeArea = {left_, 0, width_ - left_ - right_, float(height_)};
    SaveData::Instance = SaveData();
    if (prepare) prepare(SaveData::Instance);
    state::SaveLoadManager::SaveGame();
    scenes::RegisterAll(*world_, scene);
    world_->LoadSceneNow(scenes::kBootScene);
    Tick(3);
    return true;
  }
  ~GarageFrame() {
    world_.reset();
    window_.reset();
  }
  void Tick(int frames) {
    for (int i = 0; i < frames; ++i) world_->Tick();
  }
  /// Plays half a second (the camera glides to a new screen's framing), keeps the last frame's
  /// pixels and, with PARKING_SHOT_DIR set, writes NAME-WxH.png.
  void Draw(const std::string& name) {
    Tick(30);
    int w = 0, h = 0;
    ASSERT_TRUE(renderer_->ReadPixels(pixels_, w, h));
    ASSERT_EQ(w, width_);
    if (const char* dir = std::getenv("PARKING_SHOT_DIR"))
      renderer_->SaveScreenshot(std::filesystem::path(dir) / (name + "-" + std::to_string(width_) + "x" + std::to_string(height_) + ".png"));
  }
  /// Mean colour (0..255) of a rectangle in fractions of the frame, (0,0) the top-left.
  Rgb Mean(float x0, float y0, float x1, float y1) const {
    Rgb sum;
    int n = 0;
    for (int y = int(y0 * height_); y < int(y1 * height_); ++y)
      for (int x = int(x0 * width_); x < int(x1 * width_); ++x) {
        size_t i = (size_t(y) * size_t(width_) + size_t(x)) * 4;
        sum.r += pixels_[i];
        sum.g += pixels_[i + 1];
        sum.b += pixels_[i + 2];
        ++n;
      }
    return n ? Rgb{sum.r / n, sum.g / n, sum.b / n} : sum;
  }
  /// Mean colour of the car's body on the main camera: just below the point the camera orbits
  /// (1.3 m up, above the body's middle), wherever the screen frames it.
  Rgb CarBody() const {
    const engine::Vector2 at = garage::GarageManager::Instance->MainCam->GetComponent<garage::ShowroomFraming>()->framed();
    return Mean(at.x - 0.06f, 1.0f - at.y + 0.04f, at.x + 0.06f, 1.0f - at.y + 0.10f);
  }
  engine::World& world() { return *world_; }

 private:
  int width_, height_;
  float left_, right_;
  engine::testing::TempDir temp_;
  std::shared_ptr<engine::SdlWindow> window_;
  engine::GlRenderer* renderer_ = nullptr;
  std::unique_ptr<engine::World> world_;
  std::vector<uint8_t> pixels_;
};

struct Shape {
  const char* name;
  int width, height;
  float left, right;
} const kShapes[] = {{"16:9", 1920, 1080, 0, 0}, {"21:9 notch", 2520, 1080, 120, 90}};

TEST(GarageRender, TheShowroomItsScreensAndALevelWithTheBoughtPaint) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    {
      GarageFrame f(shape.width, shape.height, shape.left, shape.right);
      std::string why;
      if (!f.Open(why, [](SaveData& s) { s.PrivacyPolicy = true; }, frontend::kMainMenuScene)) SKIP_OR_FAIL_WITHOUT_GL(why);
      f.Draw("menu");
      const Rgb wall = f.Mean(0.02f, 0.30f, 0.12f, 0.45f);
      EXPECT_GT(wall.b, wall.r + 40.0f) << "blue walls, which white type reads on";
      const Rgb home = f.CarBody();
      EXPECT_GT(home.Distance(wall), 60.0f) << "the car's body where the home frames it";

      // The garage as the GARAGE button leaves it, without the loading panel's wait.
      frontend::MainMenuManager& menu = *frontend::MainMenuManager::Instance;
      garage::GarageManager& g = *garage::GarageManager::Instance;
      menu.GardgePanel->SetActive(true);
      menu.genericMenuList->Push(menu.GardgePanel.get(), "GARAGE", "MAIN MENU");
      f.Draw("garage-owned");
      const Rgb car = f.CarBody();
      EXPECT_GT(car.Distance(wall), 60.0f) << "the car's body where the camera frames it";
      EXPECT_GT(f.Mean(0.02f, 0.82f, 0.10f, 0.97f).Luma(), 170.0f) << "a bright showroom floor";

      g.Next();
      f.Draw("garage-locked");
      g.Pre();
      g.OpenPaintPanel();
      g.ClickPaint(3);
      f.Draw("garage-offer");
      g.GetpaintPanel->SetActive(false);
      f.Draw("garage-paint-preview");
      const Rgb blue = f.CarBody();
      EXPECT_GT(blue.Distance(car), 40.0f) << "the previewed paint shows on the body";

      menu.genericMenuList->Back();
      g.OpenRimsPanel();
      g.ClickRims(3);
      g.GetRimsPanel->SetActive(false);
      f.Draw("garage-rims-closeup");
      const Rgb closeUp = f.Mean(0.02f, 0.20f, 0.20f, 0.30f);  // clear of the banner
      g.BuyRimCoin();
      f.Draw("garage-not-enough");
      const float shaded = f.Mean(0.02f, 0.20f, 0.20f, 0.30f).Luma();
      EXPECT_LT(shaded, closeUp.Luma() * 0.5f) << "the not-enough panel's shade: " << shaded << " of " << closeUp.Luma();
    }
    {
      // A level whose car wears paint 3, bought before.
      GarageFrame f(shape.width, shape.height, shape.left, shape.right);
      std::string why;
      auto bought = [](SaveData& s) {
        s.PrivacyPolicy = true;
        s.CarsData.assign(6, CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
        s.CarsData[0] = CarData(true, 2, 3, {true, true, false}, {false, false, false, true, false, false, false, false});
      };
      if (!f.Open(why, bought, levelplay::ModeScene(0))) SKIP_OR_FAIL_WITHOUT_GL(why);
      f.Tick(7 * 60);
      f.Draw("level-bought-paint");
      auto* look = levelplay::GameHandler::Instance
                       ? levelplay::GameHandler::Instance->gameObject()->GetComponent<levelplay::LevelManager>()->currentCar->GetComponent<levelplay::CarCustomization>()
                       : nullptr;
      ASSERT_TRUE(look);
      EXPECT_EQ(look->CarBody->GetComponent<engine::MeshRenderer>()->sharedMaterial(), look->paint[3].Colors);
    }
  }
}

}  // namespace
