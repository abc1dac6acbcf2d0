// A player's first start and the way back: splash, the loading bar, the consent panel, PLAY,
// a mode, a level, the level's pause panel and MAIN MENU, and a second start. Every action is
// a tap on what the last frame drew, through the real pointer path.
#include <gtest/gtest.h>

#include <algorithm>

#include "audio/SoundManager.h"
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AdsManager.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "platform/fade/Fader.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

using engine::testing::FindWidget;
using engine::testing::Tap;
using state::SaveData;

class FrontEnd : public ::testing::Test {
 protected:
  /// Starts the game as the app does with no --scene: the splash, then the loading screen.
  void Start() {
    hw.services().memoryMB = 4096;
    // Scripted, on the game's phone: banners as big as the settings make them.
    ads::NetworkConfig config = ads::NetworkConfig::Scripted();
    config.shortSideDp = ads::NetworkConfig::FromSettings(hw.world().settings()).shortSideDp;
    net = ads::SimulatedAdNetwork::Install(hw.world(), config);
    events = &analytics::Analytics::Record();
    scenes::RegisterAll(hw.world());
    hw.world().LoadSceneNow(scenes::DefaultScene());
  }
  std::string Scene() const { return engine::SceneManager::GetActiveSceneName(); }
  bool Shows(std::string_view name) { return FindWidget(hw, name).has_value(); }
  std::string Heading() {
    auto e = FindWidget(hw, "Heading");
    return e ? e->text : "";
  }
  bool WaitFor(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
      if (done()) return true;
      hw.Step();
    }
    return done();
  }
  /// From the splash to the menu's first frame; the bar's fill in each loading frame.
  std::vector<float> ToTheMenu() {
    std::vector<float> fills;
    EXPECT_TRUE(WaitFor([&] { return Scene() == frontend::kLoadingScene; }, 1.0)) << "the splash gives way";
    // The frame that fills the bar is drawn and then switches scenes, which clears what the
    // tests can see of it; its fill is the progress the loading screen logged last.
    for (int i = 0; i < 600 && Scene() == frontend::kLoadingScene; ++i) {
      hw.Step();
      if (auto bar = FindWidget(hw, "LoadingBar")) fills.push_back(bar->fillAmount);
    }
    fills.push_back(lastLogged());
    EXPECT_EQ(Scene(), frontend::kMainMenuScene);
    hw.Step();
    return fills;
  }
  /// The last progress the loading screen logged.
  float lastLogged() {
    float v = -1;
    for (const auto& line : hw.log().lines())
      if (line.level == engine::LogLevel::Info) try {
          size_t used = 0;
          float f = std::stof(line.text, &used);
          if (used == line.text.size()) v = f;
        } catch (...) {
        }
    return v;
  }
  int Count(const std::string& event) const {
    return static_cast<int>(std::count(events->events.begin(), events->events.end(), event));
  }

  engine::testing::HeadlessWorld hw;
  std::shared_ptr<ads::SimulatedAdNetwork> net;
  analytics::RecordingAnalytics* events = nullptr;
};

TEST_F(FrontEnd, AFirstStartLeadsThroughConsentModesAndALevelAndBack) {
  Start();
  hw.Step();
  EXPECT_EQ(Scene(), frontend::kSplashScene);
  EXPECT_TRUE(Shows("Title"));
  ASSERT_TRUE(monetisation::AdsManager::Instance) << "the splash holds the ad service";
  ASSERT_TRUE(audio::SoundManager::Instance) << "and the sound manager";

  std::vector<float> fills = ToTheMenu();
  ASSERT_FALSE(fills.empty()) << "the bar shows while the menu loads";
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));
  EXPECT_GE(fills.back(), 0.999f) << "the bar fills";

  // A fresh save: the consent panel, over everything.
  ASSERT_TRUE(Shows("GDPRPanel"));
  EXPECT_FALSE(Tap(hw, "PlayBtn") && Shows("LoadingPanel")) << "nothing under the consent panel takes a tap";
  ASSERT_TRUE(Tap(hw, "PrivacyBtn"));
  ASSERT_EQ(hw.services().openedUrls.size(), 1u);
  EXPECT_EQ(hw.services().openedUrls[0], hw.world().settings().GetString("privacyUrl"));
  ASSERT_TRUE(Tap(hw, "AcceptBtn"));
  hw.Step();
  EXPECT_FALSE(Shows("GDPRPanel"));
  EXPECT_EQ(Count("ConcentAccepted"), 1);
  SaveData::Instance = SaveData();
  state::SaveLoadManager::LoadGame();
  EXPECT_TRUE(SaveData::Instance.PrivacyPolicy) << "the flag is saved";

  // PLAY: the loading panel and the heading at once, the modes 3 s later.
  ASSERT_TRUE(Tap(hw, "PlayBtn"));
  EXPECT_TRUE(Shows("LoadingPanel"));
  EXPECT_EQ(Heading(), "MODE SELECRION");
  EXPECT_FALSE(Shows("StarterBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("StarterBtn"); }, 3.2));
  EXPECT_FALSE(Shows("LoadingPanel"));
  EXPECT_TRUE(Shows("BackBtn"));

  // Starter: only level 1 open; a locked level does nothing.
  ASSERT_TRUE(Tap(hw, "StarterBtn"));
  EXPECT_EQ(Heading(), "LEVEL SELECTION");
  ASSERT_TRUE(WaitFor([&] { return Shows("Level1") && !Shows("LoadingPanel"); }, 3.2));
  auto level1 = FindWidget(hw, "Level1");
  auto level2 = FindWidget(hw, "Level2");
  ASSERT_TRUE(level1 && level2);
  EXPECT_EQ(hw.world().GetSystem<engine::UiSystem>()->Raycast(level1->centre())->gameObject()->name(), "Level1")
      << "level 1 is open";
  ASSERT_TRUE(Tap(hw, "Level2"));
  hw.Step();
  EXPECT_FALSE(Shows("LoadingPanel")) << "a locked level does nothing";

  // Level 1: the loading panel and an interstitial that frame, the mode scene after 4 s.
  auto& ads = *monetisation::AdsManager::Instance;
  for (const std::string* unit : {&ads.interstitialHighAdId, &ads.interstitialMediumAdId, &ads.interstitialAdID})
    net->QueueLoad(*unit, ads::LoadOutcome::Fill());
  hw.StepSeconds(1.0);
  const size_t showsBefore = net->shows().size();
  engine::testing::TapAt(hw, level1->centre());
  EXPECT_TRUE(Shows("LoadingPanel"));
  EXPECT_TRUE(Shows("LoadingShade")) << "the ad service's lead-in to an interstitial starts that frame";
  EXPECT_TRUE(WaitFor([&] { return net->shows().size() == showsBefore + 1; }, 0.6)) << "and the ad shows";
  ASSERT_TRUE(net->Close());
  ASSERT_TRUE(WaitFor([&] { return Scene() == "StarterMode"; }, 5.0));
  SaveData::Instance = SaveData();
  state::SaveLoadManager::LoadGame();
  EXPECT_EQ(SaveData::Instance.CurrentMode, 0);
  EXPECT_EQ(SaveData::Instance.CurrentLevel, 0);

  // Pause, MAIN MENU: the menu again, with its music and the top banner, and no consent.
  ASSERT_TRUE(WaitFor([&] { return Shows("PauseButton") && !fade::Fader::Instance->busy(); }, 3.0));
  ASSERT_TRUE(Tap(hw, "PauseButton"));
  // Pausing shows one of the interstitials still loaded; closed as a player would.
  if (WaitFor([&] { return net->screen().fullScreen.has_value(); }, 1.0)) {
    ASSERT_TRUE(net->Close());
  }
  hw.StepSeconds(1.6);
  ASSERT_TRUE(Tap(hw, "MenuButton")) << ::testing::PrintToString(engine::testing::VisibleTexts(hw));
  ASSERT_TRUE(WaitFor([&] { return Scene() == frontend::kMainMenuScene; }, 3.0))
      << Scene() << ::testing::PrintToString(engine::testing::VisibleTexts(hw));
  hw.Step(2);
  EXPECT_TRUE(Shows("PlayBtn"));
  EXPECT_FALSE(Shows("GDPRPanel"));
  EXPECT_EQ(Heading(), "MAIN MENU");
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  audio::SoundManager& sound = *audio::SoundManager::Instance;
  ASSERT_TRUE(sound.BgAudioSource);
  EXPECT_TRUE(sound.BgAudioSource->isPlaying());
  EXPECT_EQ(sound.BgAudioSource->clip(), sound.MainMenuMusic);
  EXPECT_FALSE(net->RequestsFor(ads.topCenterBannerID).empty()) << "the top banner is asked for";
}

TEST_F(FrontEnd, ASecondStartShowsNoConsentPanel) {
  Start();
  ToTheMenu();
  ASSERT_TRUE(Shows("GDPRPanel"));
  ASSERT_TRUE(Tap(hw, "AcceptBtn"));
  hw.Restart();
  Start();
  ToTheMenu();
  EXPECT_TRUE(Shows("PlayBtn"));
  EXPECT_FALSE(Shows("GDPRPanel"));
  EXPECT_EQ(Count("ConcentAccepted"), 0) << "no second consent event";
}

TEST_F(FrontEnd, MoreTapsWhileALevelWaitsLoadItOnce) {
  Start();
  ToTheMenu();
  ASSERT_TRUE(Tap(hw, "AcceptBtn"));
  ASSERT_TRUE(Tap(hw, "PlayBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("ArcadeBtn"); }, 3.2));
  ASSERT_TRUE(Tap(hw, "ArcadeBtn"));
  ASSERT_TRUE(WaitFor([&] { return Shows("Level1") && !Shows("LoadingPanel"); }, 3.2));
  ASSERT_TRUE(Tap(hw, "Level1"));
  // The loading panel takes every tap; a button bound twice would still be ignored.
  auto* levels = engine::FindObjectOfType<frontend::LevelSelectionCloseManager>();
  ASSERT_TRUE(levels);
  levels->SelectLevel(0);
  levels->SelectLevel(3);
  ASSERT_TRUE(WaitFor([&] { return Scene() == "ArcadeMode"; }, 5.0));
  engine::Ref<levelplay::GameHandler> first = levelplay::GameHandler::Instance;
  ASSERT_TRUE(first);
  hw.StepSeconds(2.0);
  EXPECT_EQ(levelplay::GameHandler::Instance, first) << "the level was loaded once";
  SaveData::Instance = SaveData();
  state::SaveLoadManager::LoadGame();
  EXPECT_EQ(SaveData::Instance.CurrentLevel, 0) << "the ignored taps saved nothing";
  EXPECT_EQ(SaveData::Instance.CurrentMode, 1);
}

TEST_F(FrontEnd, TheWaitsRectangleSitsBottomRightClearOfTheLoadingText) {
  // At 16:9, 19.5:9 and 21:9 with a notch: the rectangle the openers show is phone-sized and
  // keeps off the words the wait shows and the top banner.
  const struct {
    int width, height, left, right;
  } shapes[] = {{1920, 1080, 0, 0}, {2340, 1080, 0, 0}, {2520, 1080, 120, 90}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.width);
    hw.Restart();
    engine::ScreenState& screen = hw.world().screen();
    screen.width = shape.width;
    screen.height = shape.height;
    screen.safeAreaSet = shape.left + shape.right > 0;
    screen.safeArea = {float(shape.left), 0, float(shape.width - shape.left - shape.right), float(shape.height)};
    Start();
    ToTheMenu();
    auto& ads = *monetisation::AdsManager::Instance;
    net->QueueLoad(ads.mediumRectangleBannerID, ads::LoadOutcome::Fill());
    net->QueueLoad(ads.topCenterBannerID, ads::LoadOutcome::Fill());
    if (Shows("AcceptBtn")) {
      ASSERT_TRUE(Tap(hw, "AcceptBtn"));  // the first start only: the flag is saved
    }
    ASSERT_TRUE(Tap(hw, "PlayBtn"));
    hw.Step();
    auto rect = net->screen().FindBanner(ads.mediumRectangleBannerID);
    auto top = net->screen().FindBanner(ads.topCenterBannerID);
    auto words = FindWidget(hw, "LoadingText");
    ASSERT_TRUE(rect) << net->WaitingLoads(ads.mediumRectangleBannerID) << " waiting, " << net->RequestsFor(ads.mediumRectangleBannerID).size() << " asked, " << net->screen().banners.size() << " on show";
    ASSERT_TRUE(top);
    ASSERT_TRUE(words);
    EXPECT_EQ(rect->anchor, ads::BannerAnchor::BottomRight);
    EXPECT_NEAR(rect->rect.x + rect->rect.width, screen.safeArea.x + screen.safeArea.width, 0.5f);
    EXPECT_LE(rect->rect.height, 0.62f * float(shape.height)) << "a phone's 300 x 250 dp, not 900 x 750 px";
    const engine::Rect& w = words->screenRect;
    // The words' drawn line, not the label's whole rect.
    auto overlaps = [](const engine::Rect& a, const engine::Rect& b) {
      return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    EXPECT_FALSE(overlaps(rect->rect, w)) << "LOADING... stays readable";
    EXPECT_FALSE(overlaps(top->rect, w));
    EXPECT_FALSE(overlaps(top->rect, rect->rect));
  }
}

}  // namespace
