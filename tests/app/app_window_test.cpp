// The game in a real (off-screen) window: the default scene drawn, the last frame saved.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <set>

#include "support/Gl.h"
#include "support/StbImage.h"

#include "app/App.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace {

TEST(AppWindow, ScreenshotOfTheDefaultSceneHasTheWindowSizeAndVariedContent) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::testing::TempDir dir;
  app::Options o;
  o.dataDir = dir.path() / "data";
  o.frames = 10;
  o.windowWidth = 480;
  o.windowHeight = 270;
  o.screenshot = dir.path() / "shot.png";
  ::testing::internal::CaptureStderr();
  int code = app::Run(o);
  std::string err = ::testing::internal::GetCapturedStderr();
  if (code == 2) SKIP_OR_FAIL_WITHOUT_GL(err);
  ASSERT_EQ(code, 0) << err;
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(o.screenshot->c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 270);
  // Rows differ from top to bottom (sky, grass, lot): not one flat colour.
  auto row = [&](int y) {
    const stbi_uc* p = data + static_cast<size_t>(y) * static_cast<size_t>(w) * 3 + static_cast<size_t>(w / 2) * 3;
    return p[0] + p[1] * 256 + p[2] * 65536;
  };
  EXPECT_NE(row(2), row(h - 3));
  EXPECT_GT(data[2], data[0]) << "blue sky in the top-left corner";
  stbi_image_free(data);
}

// A headless run draws nothing until its end, then its last state once, off-screen: the
// picture of the screen it ended on, at the headless screen's size.
TEST(AppWindow, HeadlessRunDrawsItsFinalFrameOnce) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::testing::TempDir dir;
  app::Options o;
  o.headless = true;
  o.dataDir = dir.path() / "data";
  o.frames = 30;
  o.finalFrame = dir.path() / "final.png";
  ::testing::internal::CaptureStderr();
  int code = app::Run(o);
  std::string err = ::testing::internal::GetCapturedStderr();
  if (code != 0 && err.find("--final-frame") != std::string::npos) SKIP_OR_FAIL_WITHOUT_GL(err);
  ASSERT_EQ(code, 0) << err;
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(o.finalFrame->c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  std::set<int> colours;
  for (size_t i = 0, pixels = static_cast<size_t>(w) * static_cast<size_t>(h); i < pixels; i += 7) {
    const stbi_uc* p = data + i * 3;
    colours.insert((p[0] / 16) + (p[1] / 16) * 16 + (p[2] / 16) * 256);
  }
  EXPECT_GT(colours.size(), 20u) << "a drawn scene, not a cleared frame";
  stbi_image_free(data);
}

// The first frame is the scene itself: the boot scene's services start before it, so even a
// one-frame run shows the lot, not a black frame.
TEST(AppWindow, OneFrameScreenshotIsTheDrawnScene) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::testing::TempDir dir;
  app::Options o;
  o.dataDir = dir.path() / "data";
  o.frames = 1;
  o.windowWidth = 320;
  o.windowHeight = 180;
  o.screenshot = dir.path() / "one.png";
  ::testing::internal::CaptureStderr();
  int code = app::Run(o);
  std::string err = ::testing::internal::GetCapturedStderr();
  if (code == 2) SKIP_OR_FAIL_WITHOUT_GL(err);
  ASSERT_EQ(code, 0) << err;
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(o.screenshot->c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  std::set<int> colours;
  size_t dark = 0, pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
  for (size_t i = 0; i < pixels; ++i) {
    const stbi_uc* p = data + i * 3;
    colours.insert((p[0] / 16) + (p[1] / 16) * 16 + (p[2] / 16) * 256);
    if (p[0] < 16 && p[1] < 16 && p[2] < 16) ++dark;
  }
  EXPECT_GE(colours.size(), 8u);
  EXPECT_LT(dark, pixels / 4) << "mostly black: the boot scene's empty frame";
  EXPECT_GT(data[2], data[0]) << "blue sky in the top-left corner";
  stbi_image_free(data);
  EXPECT_NE(err.find("Start-up (ms since the process started)"), std::string::npos) << err;
}

// Escape quits a desktop window; the frame it is pressed in is the last.
TEST(AppWindow, EscapeQuitsTheWindow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  engine::testing::TempDir dir;
  app::Options o;
  o.dataDir = dir.path() / "data";
  o.windowWidth = 320;
  o.windowHeight = 180;
  o.quality = app::QualityChoice::Low;
  ::testing::internal::CaptureStderr();
  auto started = app::App::Start(o);
  std::string err = ::testing::internal::GetCapturedStderr();
  if (!started) SKIP_OR_FAIL_WITHOUT_GL(started.error());
  app::App& game = *started.value();
  EXPECT_NE(err.find("quality low"), std::string::npos) << err;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(game.Frame()) << "frame " << i;
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_ESCAPE;
  e.key.state = SDL_PRESSED;
  SDL_PushEvent(&e);
  EXPECT_FALSE(game.Frame());
  EXPECT_TRUE(game.world().quitRequested());
  EXPECT_EQ(game.Finish(), 0);
}

// The command a developer runs: the game itself in a real X window under Xvfb.
TEST(AppWindow, TheGameUnderXvfbWritesAFullSizeScreenshotWithVariedContent) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) SKIP_OR_FAIL_WITHOUT_GL("xvfb-run is not installed");
  engine::testing::TempDir dir;
  const std::string shot = (dir.path() / "shot.png").string();
  const std::string cmd = std::string("env SDL_VIDEODRIVER=x11 xvfb-run -a -s \"-screen 0 1280x720x24\" ") +
                          PARKING_BINARY + " --frames 90 --window 1280x720 --screenshot " + shot + " --data-dir " +
                          (dir.path() / "data").string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load(shot.c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  // Many distinct colours in a coarse grid: sky, grass, the lot, the car and the controls.
  std::set<int> colours;
  for (int y = 0; y < h; y += 40)
    for (int x = 0; x < w; x += 40) {
      const stbi_uc* p = data + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
      colours.insert((p[0] / 16) + (p[1] / 16) * 16 + (p[2] / 16) * 256);
    }
  EXPECT_GE(colours.size(), 12u);
  stbi_image_free(data);
}

}  // namespace
