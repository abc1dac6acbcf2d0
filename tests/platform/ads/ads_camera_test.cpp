// The follow camera and the pointers that belong to someone else: a drag that closes an ad, that
// began while an ad covered the screen, or that began on a widget turns the camera not at all;
// a drag on the open scene does, with the mouse and with a finger.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/engine/ui/UiTesting.h"
#include "platform/vehicle/Vehicle.h"

namespace {

using engine::Vector2;

ads::NetworkConfig Game() {
  ads::NetworkConfig c;
  c.fillRate = 1.0;
  c.loadErrorRate = 0.0;
  c.latencySeconds = 0.0;
  c.initSeconds = 0.0;
  c.interstitialSeconds = 2.0;
  return c;
}

/// A lot with a followed object, a camera rig orbiting it, a game button and a panel at the
/// left, and the simulated ad network.
struct Scene {
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  std::shared_ptr<ads::SimulatedAdNetwork> net = ads::SimulatedAdNetwork::Install(world, Game());
  vehicle::CarCamera* camera = nullptr;
  std::shared_ptr<ads::InterstitialAd> ad;
  int clicks = 0;

  Scene() {
    namespace ui = engine::ui;
    engine::GameObject* car = world.CreateGameObject("Car");
    camera = vehicle::CreateCarCameraRig(world)->GetComponent<vehicle::CarCamera>();
    camera->target = &car->transform();
    ui::Root root = ui::CreateCanvas(world, {.name = "Hud"});
    ui::CreateButton(*root.safeArea, {.name = "HornButton", .anchor = {0, 0.5f}, .pivot = Vector2{0, 0.5f},
                                      .position = {40, 200}, .size = {300, 200}, .onClick = [this] { ++clicks; }});
    ui::CreatePanel(*root.safeArea, {.name = "InfoPanel", .anchor = {0, 0.5f}, .pivot = Vector2{0, 0.5f},
                                     .position = {40, -200}, .size = {300, 200}});
    hw.Step(10);
  }

  /// Shows an interstitial and waits for its close button.
  Vector2 ShowAdUntilClosable() {
    net->LoadInterstitial("unit/a", {}, [this](auto a, auto) { ad = a; });
    hw.Step();
    EXPECT_TRUE(ad);
    if (!ad) return {0, 0};
    ad->Show();
    hw.StepSeconds(2.5);
    auto close = engine::testing::FindWidget(hw, "AdCloseButton");
    EXPECT_TRUE(close) << "the close button shows once the countdown has run out";
    return close ? close->centre() : Vector2{0, 0};
  }

  Vector2 Centre(const char* widget) {
    auto e = engine::testing::FindWidget(hw, widget);
    EXPECT_TRUE(e) << widget;
    return e ? e->centre() : Vector2{0, 0};
  }

  /// Puts a pointer down at `from`, runs `whileDown` once it is down, moves it 300 px towards
  /// the middle of the screen over 15 frames, lifts it.
  void Drag(bool mouse, Vector2 from, const std::function<void()>& whileDown = nullptr) {
    auto& in = hw.input();
    mouse ? in.MouseDown(0, from) : in.TouchDown(0, from);
    hw.Step();
    if (whileDown) whileDown();
    Vector2 at = from;
    float step = from.x > 640 ? -20.0f : 20.0f;
    for (int i = 1; i <= 15; ++i) {
      at = from + Vector2{step * static_cast<float>(i), 0};
      mouse ? in.MouseMove(at) : in.TouchMove(0, at);
      hw.Step();
    }
    mouse ? in.MouseUp(0, at) : in.TouchUp(0, at);
    hw.Step();
  }
};

TEST(CameraPointers, OnlyADragThatBeganOnTheOpenSceneOrbitsTheCamera) {
  struct Row {
    const char* name;
    bool mouse;
    std::function<void(Scene&)> drag;
    bool orbits;
  } rows[] = {
      {"a finger on the open scene", false, [](Scene& s) { s.Drag(false, {640, 300}); }, true},
      {"the mouse on the open scene", true, [](Scene& s) { s.Drag(true, {640, 300}); }, true},
      {"a finger on the ad's close button", false, [](Scene& s) { s.Drag(false, s.ShowAdUntilClosable()); }, false},
      {"the mouse on the ad's close button", true, [](Scene& s) { s.Drag(true, s.ShowAdUntilClosable()); }, false},
      {"a finger on the ad that closes while it is down", false,
       [](Scene& s) {
         s.ShowAdUntilClosable();
         s.Drag(false, {640, 300}, [&s] { s.net->Close(); });
       },
       false},
      {"a finger on a game button", false, [](Scene& s) { s.Drag(false, s.Centre("HornButton")); }, false},
      {"the mouse on a game button", true, [](Scene& s) { s.Drag(true, s.Centre("HornButton")); }, false},
      {"a finger on a panel", false, [](Scene& s) { s.Drag(false, s.Centre("InfoPanel")); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Scene s;
    float before = s.camera->orbitYaw();
    row.drag(s);
    EXPECT_FALSE(s.net->screen().fullScreen) << "the ad is gone";
    if (row.orbits) {
      EXPECT_GT(std::fabs(s.camera->orbitYaw() - before), 30.0f);
    } else {
      EXPECT_NEAR(s.camera->orbitYaw(), before, 1e-4f);
    }
    EXPECT_EQ(s.clicks, 0) << "the drag slid off the button";
    // The next drag on the open scene is the camera's again.
    before = s.camera->orbitYaw();
    s.Drag(row.mouse, {640, 300});
    EXPECT_GT(s.camera->orbitYaw() - before, 30.0f);
  }
}

}  // namespace
