// A menu played as a player would, on the game's own simulated network (not scripted): buttons
// bound by name ask for a banner and a rewarded video; the loading panel, the ad with its
// countdown and the close button are what the player sees and taps.
#include <gtest/gtest.h>

#include "monetisation/AdsManager.h"
#include "monetisation/LoadingPanel.h"
#include "monetisation/UiCalling.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/Ui.h"

namespace {

using monetisation::AdsManager;

/// A garage that unlocks a paint for a watched video.
class Garage : public engine::Component {
 public:
  Garage() {
    DefineOperation("WatchVideo", [this] { AdsManager::Instance->ShowRewardedAd({this, &Garage::SuccesVideoPaint}); });
  }
  void SuccesVideoPaint() { ++unlocked; }
  int unlocked = 0;
};

/// The game's sound switch, as the demo has it in the top-right corner.
class SoundSwitch : public engine::Component {
 public:
  SoundSwitch() {
    DefineOperation("Switch", [this] { ++switched; });
  }
  int switched = 0;
};

class AdsScenario : public ::testing::Test {
 protected:
  AdsScenario() {
    auto& s = world.settings();
    s.Set("adNetworkFillRate", 1.0);
    s.Set("adNetworkLoadErrorRate", 0.0);
    s.Set("adNetworkShowErrorRate", 0.0);
    s.Set("adNetworkLatencySeconds", 0.5);
    s.Set("adNetworkRewardedSeconds", 4);
    hw.services().memoryMB = 4096;

    engine::World::BuildScope scope(world);
    auto* service = world.CreateGameObject("AdsManager")->AddComponent<AdsManager>();
    service->ConfigureFromSettings(s);
    service->loadingPanel = monetisation::CreateLoadingPanel(world);

    auto* canvas = world.CreateGameObject("Menu")->AddComponent<engine::Canvas>();
    canvas->gameObject()->AddComponent<engine::RectTransform>();
    auto* calls = canvas->gameObject()->AddComponent<monetisation::UiCalling>();
    garage = canvas->gameObject()->AddComponent<Garage>();
    MakeButton(canvas, "VideoButton", {960, 400}, garage, "WatchVideo");
    MakeButton(canvas, "BannerButton", {960, 700}, calls, "ShowBanner");
    MakeButton(canvas, "InterstitialButton", {400, 400}, calls, "ShowIntertestial");
    sound = canvas->gameObject()->AddComponent<SoundSwitch>();
    MakeButton(canvas, "SoundButton", {1770, 930}, sound, "Switch");  // where the ad's close button sits
  }

  void MakeButton(engine::Canvas* canvas, const char* name, engine::Vector2 at, engine::Component* target,
                  const char* operation) {
    auto* go = world.CreateGameObject(name, &canvas->gameObject()->transform());
    go->AddComponent<engine::RectTransform>()->Place({0, 0}, at, {420, 160}, engine::Vector2{0.5f, 0.5f});
    go->AddComponent<engine::Image>();
    ASSERT_TRUE(go->AddComponent<engine::Button>()->BindOperation(target, operation));
  }

  engine::UiSystem& ui() { return engine::UiSystem::Ensure(world); }
  bool Drawn(const char* name) { return ui().FindVisible(name).has_value(); }
  void Tap(const char* name) {
    auto element = ui().FindVisible(name);
    ASSERT_TRUE(element) << name << " is not on screen";
    Tap(element->centre());
  }
  void Tap(engine::Vector2 p) {
    hw.input().TouchDown(0, p);
    hw.Step();
    hw.input().TouchUp(0, p);
    hw.Step();
  }

  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  Garage* garage = nullptr;
  SoundSwitch* sound = nullptr;
};

TEST_F(AdsScenario, PlayerWatchesAVideoForAPaintAndLeavesTheNextOneEarly) {
  hw.StepSeconds(12.0);  // the start-up loads have come in
  EXPECT_FALSE(Drawn("AdBanner")) << "loaded, but nobody asked for it";
  Tap("BannerButton");
  auto banner = ui().FindVisible("AdBanner");
  ASSERT_TRUE(banner);
  EXPECT_NEAR(banner->screenRect.y + banner->screenRect.height, 720.0f, 1.0f) << "at the top of the screen";

  engine::Vector2 video = ui().FindVisible("VideoButton")->centre();
  Tap("VideoButton");
  EXPECT_TRUE(Drawn("LoadingText"));
  hw.StepSeconds(0.5);
  ASSERT_TRUE(Drawn("AdFullScreen"));
  EXPECT_TRUE(ui().FindVisibleText("Reward in 4 s"));
  Tap(video);  // the video button is under the ad
  EXPECT_EQ(garage->unlocked, 0);

  hw.StepSeconds(4.0);
  EXPECT_TRUE(ui().FindVisibleText("Reward earned"));
  EXPECT_EQ(garage->unlocked, 1) << "paid while the ad is still up";
  EXPECT_FALSE(Drawn("LoadingText")) << "the panel left a second after the ad came up";
  Tap("AdCloseButton");
  EXPECT_FALSE(Drawn("AdFullScreen"));
  EXPECT_TRUE(Drawn("AdBanner"));

  hw.StepSeconds(1.0);  // the next video loads after the close
  Tap("VideoButton");
  hw.StepSeconds(1.5);
  ASSERT_TRUE(Drawn("AdFullScreen"));
  Tap("AdCloseButton");  // leaves before the reward
  hw.StepSeconds(5.0);
  EXPECT_FALSE(Drawn("AdFullScreen"));
  EXPECT_EQ(garage->unlocked, 1);
}

// Closing an interstitial once switched the sound off: the tap on the close button also reached
// the switch under it as soon as the ad was gone.
TEST_F(AdsScenario, TheTapThatClosesAnAdPressesNothingUnderIt) {
  hw.StepSeconds(12.0);
  engine::Vector2 soundAt = ui().FindVisible("SoundButton")->centre();
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "mouse" : "touch");
    Tap("InterstitialButton");
    hw.StepSeconds(0.6);
    ASSERT_TRUE(Drawn("AdFullScreen"));
    hw.StepSeconds(5.0);  // the close button comes with the end of the countdown
    auto close = ui().FindVisible("AdCloseButton");
    ASSERT_TRUE(close);
    engine::Vector2 p = close->centre();
    ASSERT_NEAR(p.x, soundAt.x, 150.0f) << "the switch is under the close button";
    ASSERT_NEAR(p.y, soundAt.y, 150.0f);

    if (mouse) hw.input().MouseDown(0, p); else hw.input().TouchDown(0, p);
    hw.Step();
    EXPECT_FALSE(Drawn("AdFullScreen")) << "the tap closed the ad";
    hw.Step(5);  // held a little, over the switch now on screen
    if (mouse) hw.input().MouseUp(0, p); else hw.input().TouchUp(0, p);
    hw.Step();
    EXPECT_EQ(sound->switched, 0) << "the pointer that began on the ad is the ad's up to its release";

    Tap(p);  // the next tap is the game's again
    EXPECT_EQ(sound->switched, 1);
    sound->switched = 0;
    hw.StepSeconds(2.0);  // the interstitial that closed is replaced
  }
}

// Loaded ads expire after an hour; they stayed in their slots and nothing loaded those formats
// again, so videos for a paint stopped working in a long session.
TEST_F(AdsScenario, AfterAnHourWithoutAShowAVideoStillPlays) {
  hw.StepSeconds(3700.0);
  Tap("VideoButton");
  hw.StepSeconds(0.6);
  ASSERT_TRUE(Drawn("AdFullScreen")) << "a fresh video replaced the one that expired";
  hw.StepSeconds(4.0);
  EXPECT_EQ(garage->unlocked, 1);
  Tap("AdCloseButton");
  Tap("InterstitialButton");
  hw.StepSeconds(0.6);
  EXPECT_TRUE(Drawn("AdFullScreen")) << "and an interstitial";
}

}  // namespace
