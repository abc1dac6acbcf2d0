// The network's banners and full-screen ads drawn by the GL renderer in an off-screen window,
// checked in coarse regions. Without a GL context the test is skipped with the reason.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "support/Gl.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/render/GlRenderer.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/sdl/SdlWindow.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

using engine::Vector4;

// Channels are on the 0..255 scale; they are floats because Mean adds up many pixels before
// dividing.
struct Rgb {
  float r = 0, g = 0, b = 0;
};

// Owns a window, a renderer and a world that draws into it. Open must succeed before anything else
// is called, and Draw must run before Mean, which reads the pixels Draw copied.
class AdFrame {
 public:
  bool Open(std::string& why) {
    // The final 0 keeps a video driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    engine::WindowOptions wo;
    wo.width = kWidth;
    wo.height = kHeight;
    wo.vsync = false;
    window_ = engine::SdlWindow::Open(wo, nullptr, &why);
    if (!window_) return false;
    auto renderer = engine::GlRenderer::Create(window_, {1, 1024}, &why);
    if (!renderer) return false;
    // The world takes ownership of the renderer below, so this plain pointer is valid only while
    // world_ lives.
    renderer_ = renderer.get();
    engine::World::Config config;
    config.dataDir = temp_.path();
    config.seed = 1;
    config.backends.renderer = std::move(renderer);
    world_ = std::make_unique<engine::World>(std::move(config));
    // The world's screen matches the window, so layout pixels and the pixels read back are the
    // same.
    world_->screen().width = kWidth;
    world_->screen().height = kHeight;
    world_->screen().safeArea = {0, 0, float(kWidth), float(kHeight)};
    // A green backdrop, so what the ads cover shows.
    auto* cam = world_->CreateGameObject("Camera")->AddComponent<engine::Camera>();
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.1f, 0.6f, 0.2f, 1};
    return true;
  }
  ~AdFrame() {
    // The world goes first because it owns the renderer, which draws through the window.
    world_.reset();
    window_.reset();
  }
  engine::World& world() { return *world_; }
  // Results of loads and commands arrive at the start of a frame, so at least one Tick is needed
  // before they can be seen. A failed ASSERT leaves only this function; the calling test goes on.
  void Draw(int frames = 2) {
    for (int i = 0; i < frames; ++i) world_->Tick();
    int w = 0, h = 0;
    ASSERT_TRUE(renderer_->ReadPixels(pixels_, w, h));
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
  }
  /// Mean colour (0..255) of a rectangle in fractions of the frame, (0,0) the top-left.
  Rgb Mean(float x0, float y0, float x1, float y1) const {
    Rgb sum;
    int n = 0;
    // Bounds are cut to whole pixels and the end is excluded: 0.02 to 0.12 of 720 covers rows 14
    // to 85.
    for (int y = int(y0 * kHeight); y < int(y1 * kHeight); ++y)
      for (int x = int(x0 * kWidth); x < int(x1 * kWidth); ++x) {
        // Four bytes a pixel, row by row from the top: x 2, y 1 starts at (1280 + 2) * 4 = 5128.
        size_t i = (size_t(y) * kWidth + size_t(x)) * 4;
        sum.r += pixels_[i];
        sum.g += pixels_[i + 1];
        sum.b += pixels_[i + 2];
        ++n;
      }
    // An empty rectangle gives black instead of a division by zero.
    return n ? Rgb{sum.r / n, sum.g / n, sum.b / n} : sum;
  }

  static constexpr int kWidth = 1280, kHeight = 720;

 private:
  engine::testing::TempDir temp_;
  std::shared_ptr<engine::SdlWindow> window_;
  engine::GlRenderer* renderer_ = nullptr;
  std::unique_ptr<engine::World> world_;
  std::vector<uint8_t> pixels_;
};

// The camera's colour is about (26, 153, 51) on this scale, well inside these limits.
bool IsBackdrop(Rgb c) { return c.g > 120 && c.r < 60 && c.b < 90; }
bool IsPaper(Rgb c) { return c.r > 220 && c.g > 220 && c.b > 200; }
bool IsDark(Rgb c) { return c.r < 40 && c.g < 40 && c.b < 50; }

TEST(AdRender, BannerAtTheTopAndAFullScreenAdOverEverythingUntilClosed) {
  AdFrame f;
  std::string why;
  if (!f.Open(why)) SKIP_OR_FAIL_WITHOUT_GL(why);
  auto net = ads::SimulatedAdNetwork::Install(f.world(), ads::NetworkConfig::Scripted());
  net->QueueLoad("unit/banner", ads::LoadOutcome::Fill());
  net->QueueLoad("unit/full", ads::LoadOutcome::Fill());
  auto banner = net->CreateBanner("unit/banner", ads::BannerSize::Standard(), ads::BannerAnchor::Top);
  banner->Load({});
  std::shared_ptr<ads::InterstitialAd> ad;
  net->LoadInterstitial("unit/full", {}, [&](auto a, auto) { ad = a; });
  f.Draw();
  ASSERT_TRUE(ad);

  // The banner: 640 x 100 px at the top centre (x 320..960, y 0..100 from the top).
  EXPECT_TRUE(IsPaper(f.Mean(0.55f, 0.02f, 0.70f, 0.12f)));
  // Covers x 25 to 255, left of the banner's edge at 320.
  EXPECT_TRUE(IsBackdrop(f.Mean(0.02f, 0.02f, 0.20f, 0.12f))) << "beside the banner";
  EXPECT_TRUE(IsBackdrop(f.Mean(0.30f, 0.40f, 0.70f, 0.60f))) << "the middle of the screen is free";

  ad->Show();
  f.Draw();
  EXPECT_TRUE(IsDark(f.Mean(0.02f, 0.80f, 0.15f, 0.98f))) << "the cover hides the game";
  // The same region was paper before the show and must be paper again after the close.
  EXPECT_TRUE(IsDark(f.Mean(0.55f, 0.02f, 0.70f, 0.12f))) << "and the banner";
  EXPECT_TRUE(IsPaper(f.Mean(0.30f, 0.55f, 0.70f, 0.60f))) << "the ad's card in the middle";

  net->Close();
  f.Draw();
  EXPECT_TRUE(IsBackdrop(f.Mean(0.02f, 0.80f, 0.15f, 0.98f)));
  EXPECT_TRUE(IsPaper(f.Mean(0.55f, 0.02f, 0.70f, 0.12f))) << "the banner is back";
}

}  // namespace
