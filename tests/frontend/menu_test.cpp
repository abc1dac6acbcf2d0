// The main menu's controller, history and first-panel switcher, the level selection's locks,
// the links, and the layout of every menu screen from 16:9 to 21:9, read from the interface tree.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "frontend/Frontend.h"
#include "garage/Garage.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

using frontend::MainMenuManager;
using state::SaveData;
using state::SaveLoadManager;

/// The menu scene opened straight from the boot scene, after `prepare` has shaped the save.
class Menu : public ::testing::Test {
 protected:
  // Writes the shaped save to storage before the boot scene loads, so the boot starts from stored
  // values and not just from what is in memory. A failed ASSERT_EQ at the end leaves only this
  // helper, and the test that called it carries on.
  void Open(const std::function<void(SaveData&)>& prepare = {}) {
    SaveData::Instance = SaveData();
    if (prepare) prepare(SaveData::Instance);
    SaveLoadManager::SaveGame();
    scenes::RegisterAll(hw.world(), frontend::kMainMenuScene);
    hw.world().LoadSceneNow(scenes::kBootScene);
    hw.Step(2);
    ASSERT_EQ(engine::SceneManager::GetActiveSceneName(), frontend::kMainMenuScene);
  }
  // Dereferences the singleton without a check, as history() and garage() do, so these three are
  // for use after Open() has brought the menu up.
  MainMenuManager& menu() { return *MainMenuManager::Instance; }
  frontend::GenericMenuList& history() { return *menu().genericMenuList; }
  garage::GarageManager& garage() { return *garage::GarageManager::Instance; }
  bool Shows(std::string_view name) { return engine::testing::FindWidget(hw, name).has_value(); }
  // Reads the child's own flag, not whether its parents are showing, so a switch can be checked
  // while the settings panel is closed. On a switch, child 0 marks off and child 2 marks on; on a
  // level button, child 1 is the lock.
  static bool Child(engine::GameObject* g, int i) { return g->transform().GetChild(i)->gameObject()->activeSelf(); }
  // Blanks the save in memory before loading, so a value that was set but never written comes back
  // as its default and fails the check. The result is the live instance itself: after this call
  // the menu goes on with the loaded copy.
  const SaveData& Saved() {
    SaveData::Instance = SaveData();
    SaveLoadManager::LoadGame();
    return SaveData::Instance;
  }

  // GoogleTest builds a new fixture for each test, so each test has its own world. Tests that loop
  // over cases call Restart() on it before building the next case.
  engine::testing::HeadlessWorld hw;
};

// Nothing shapes the save here, so the checks pin the defaults: control type 0, which selects the
// wheel image, and sound, music and vibration at 1.
TEST_F(Menu, ANewSaveShowsConsentTheWheelAllSwitchesOnAndAsksForTheBanner) {
  Open();
  EXPECT_TRUE(Shows("GDPRPanel"));
  EXPECT_EQ(menu().SteeringImg->sprite, menu().SelectedSteer);
  EXPECT_EQ(menu().BtnControlImg->sprite, menu().UnSelectedBtnControl);
  for (engine::GameObject* s : {menu().SoundBtn.get(), menu().MusicBtn.get(), menu().VibrationBtn.get()}) {
    EXPECT_FALSE(Child(s, 0)) << s->name();
    EXPECT_TRUE(Child(s, 2)) << s->name();
  }
  EXPECT_TRUE(audio::SoundManager::Instance->BgAudioSource->isPlaying());
  // The call is pending after the opening frames and no longer pending 3.1 seconds later, so the
  // delay must run out inside that span.
  EXPECT_TRUE(menu().IsInvoking("OnBanner"));
  hw.StepSeconds(3.1);
  EXPECT_FALSE(menu().IsInvoking("OnBanner"));
}

TEST_F(Menu, SavedSwitchesAreShownAndAppliedOnTheFirstFrame) {
  // The first three rows turn off one switch each, so a handler that reads the wrong field fails
  // in at least one of them; the last row turns all three off together.
  struct Case {
    int sound, music, vibration;
  } cases[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sound << c.music << c.vibration);
    hw.Restart();
    Open([&](SaveData& s) { s.sound = c.sound, s.music = c.music, s.vibration = c.vibration; });
    EXPECT_EQ(Child(menu().SoundBtn.get(), 0), c.sound == 0);
    EXPECT_EQ(Child(menu().SoundBtn.get(), 2), c.sound == 1);
    EXPECT_EQ(Child(menu().MusicBtn.get(), 0), c.music == 0);
    EXPECT_EQ(Child(menu().VibrationBtn.get(), 0), c.vibration == 0);
    EXPECT_EQ(menu().sound(), c.sound == 1);
    EXPECT_EQ(menu().music(), c.music == 1);
    // Taken after the menu has been read, because Saved() swaps the live save for the stored one.
    // It shows whether applying the switches on the first frame wrote anything different back to
    // storage.
    const SaveData& saved = Saved();
    EXPECT_EQ(saved.sound, c.sound) << "the saved values stay";
    EXPECT_EQ(saved.music, c.music);
    EXPECT_EQ(saved.vibration, c.vibration);
  }
}

TEST_F(Menu, ChangeControlStoresTheTypeAndShowsItsChoice) {
  Open();
  // A new save has type 0, so starting at 1 and ending at 0 makes each call a real change and also
  // covers the way back to the wheel.
  for (int i : {1, 2, 0}) {
    SCOPED_TRACE(i);
    menu().ChangeControl(i);
    EXPECT_EQ(Saved().currentControlType, i);
    // Types 1 and 2 both light the button image; only type 0 lights the wheel. Exactly one of the
    // two images may look selected at a time.
    EXPECT_EQ(menu().SteeringImg->sprite, i == 0 ? menu().SelectedSteer : menu().UnSelectedSteer);
    EXPECT_EQ(menu().BtnControlImg->sprite, i == 0 ? menu().UnSelectedBtnControl : menu().SelectedBtnControl);
  }
}

TEST_F(Menu, TheSettingsSwitchesFlipTheSaveAndShowTheirState) {
  // The consent is given beforehand so that the taps reach the home screen instead of meeting the
  // consent panel that a new save shows.
  Open([](SaveData& s) { s.PrivacyPolicy = true; });
  ASSERT_TRUE(engine::testing::Tap(hw, "SettingsBtn"));
  EXPECT_EQ(engine::testing::FindWidget(hw, "Heading")->text, "SETTINGS");
  // Sound starts at 1, so the first tap stores 0 and the second stores 1 again. Storage is read
  // after each tap, which proves that every flip is saved at once and not on leaving the panel.
  ASSERT_TRUE(engine::testing::Tap(hw, "SoundBtn"));
  EXPECT_EQ(Saved().sound, 0);
  EXPECT_TRUE(Child(menu().SoundBtn.get(), 0));
  ASSERT_TRUE(engine::testing::Tap(hw, "SoundBtn"));
  EXPECT_EQ(Saved().sound, 1);
  ASSERT_TRUE(engine::testing::Tap(hw, "ButtonsBtn"));
  EXPECT_EQ(Saved().currentControlType, 1);
  ASSERT_TRUE(engine::testing::Tap(hw, "BackBtn"));
  hw.Step();
  EXPECT_FALSE(Shows("SoundBtn"));
  EXPECT_FALSE(Shows("BackBtn"));
  EXPECT_EQ(engine::testing::FindWidget(hw, "Heading")->text, "MAIN MENU");
}

TEST_F(Menu, BackDropsTheEarliestOccurrenceAndAlwaysClicks) {
  Open();
  frontend::GenericMenuList& h = history();
  engine::GameObject* a = hw.world().CreateGameObject("A");
  engine::GameObject* b = hw.world().CreateGameObject("B");
  int clicks = 0;
  auto click = [&] {
    // The click is detected as growth in the list of audio records across one Back() and one
    // frame. Each call adds at most one to the count, however many records appear.
    const int before = static_cast<int>(hw.audio().records().size());
    h.Back();
    hw.Step();
    clicks += static_cast<int>(hw.audio().records().size()) > before ? 1 : 0;
  };
  click();
  EXPECT_EQ(clicks, 1) << "an empty history only clicks";
  // Push takes the panel, the heading to show now and the heading to put back later. After the
  // three pushes the panels are A, B, A and the headings to return to are MAIN MENU, GARAGE, MAIN
  // MENU.
  h.Push(a, "ONE", "MAIN MENU");
  h.Push(b, "TWO", "GARAGE");
  h.Push(a, "THREE", "MAIN MENU");
  // Back() closes the last panel and shows the last stored heading, but then removes the first
  // entry equal to each. So A, B, A becomes B, A, and the headings become GARAGE, MAIN MENU.
  click();
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(h.Panelname->text, "MAIN MENU");
  ASSERT_EQ(h.panels.size(), 2u);
  EXPECT_EQ(h.panels[0].get(), b) << "the earliest A went";
  EXPECT_EQ(h.panels[1].get(), a);
  EXPECT_EQ(h.names, (std::vector<std::string>{"GARAGE", "MAIN MENU"}));
  // The two calls empty the history: the first closes A and drops it with MAIN MENU, leaving B
  // with GARAGE, and the second closes B and leaves GARAGE as the heading. With the click on the
  // empty history that makes four.
  click();
  click();
  EXPECT_TRUE(h.panels.empty());
  EXPECT_EQ(h.Panelname->text, "GARAGE");
  EXPECT_EQ(clicks, 4);
}

TEST_F(Menu, HeadingsOpenAsSetAndComeBackAsPushed) {
  Open([](SaveData& s) { s.PrivacyPolicy = true; });
  auto heading = [&] { return history().Panelname->text; };
  // The heading set on opening and the one restored by Back() are separate strings, and both are
  // pinned here letter for letter. Changing either text in the menu means changing it in this test
  // too.
  menu().PlayGame();
  EXPECT_EQ(heading(), "MODE SELECRION");
  EXPECT_TRUE(menu().LoadingPanel->activeSelf());
  // An opener shows the loading panel at once and its target panel only after a wait, so each
  // opening is followed by 3.05 seconds before the target is checked.
  hw.StepSeconds(3.05);
  EXPECT_TRUE(menu().ModeSelectionPanel->activeSelf());
  auto* modes = hw.world().FindObjectOfType<frontend::ModeSelectionManager>();
  modes->SelectMode(1);
  EXPECT_EQ(heading(), "LEVEL SELECTION");
  EXPECT_EQ(Saved().CurrentMode, 1);
  hw.StepSeconds(3.05);
  EXPECT_TRUE(modes->ArcadeModeLevels->activeSelf());
  history().Back();
  EXPECT_EQ(heading(), "MODE SELECTION");
  EXPECT_FALSE(modes->ArcadeModeLevels->activeSelf());
  history().Back();
  EXPECT_EQ(heading(), "MAIN MENU");
  hw.Step();
  EXPECT_FALSE(history().backBtn->activeSelf());
  // Mode 1 was stored above, so it must still be stored after a call with 5. The empty history
  // shows that the call did not start an opening either.
  modes->SelectMode(5);
  EXPECT_EQ(Saved().CurrentMode, 1) << "an unknown mode changes nothing";
  EXPECT_TRUE(history().panels.empty());
}

TEST_F(Menu, ASecondOpenerTapWhileTheFirstWaitsIsIgnored) {
  Open([](SaveData& s) { s.PrivacyPolicy = true; });
  // Both calls come in the same frame, so the second arrives while the first is still waiting. A
  // single history entry means it was dropped, not queued.
  menu().PlayGame();
  menu().PlayGame();
  EXPECT_EQ(history().panels.size(), 1u);
  hw.StepSeconds(3.05);
  EXPECT_FALSE(menu().opening());
  auto* modes = hw.world().FindObjectOfType<frontend::ModeSelectionManager>();
  // The same rule holds for the mode panel's opener. The history ends at two entries, modes and
  // levels, and the stored mode is that of the first call, so the ignored call with 2 must not
  // save its mode either.
  modes->SelectMode(0);
  modes->SelectMode(2);
  EXPECT_EQ(history().panels.size(), 2u);
  EXPECT_EQ(Saved().CurrentMode, 0);
}

TEST_F(Menu, AcceptPrivacySavesTheFlagAndSendsOneEvent) {
  Open();
  // Recording is asked for after Open(), so the list holds what accepting sends and can be
  // compared as a whole; a second event would fail the check.
  analytics::RecordingAnalytics& events = analytics::Analytics::Record();
  menu().AcceptPrivacy();
  EXPECT_TRUE(Saved().PrivacyPolicy);
  EXPECT_FALSE(menu().GDPRPanel->activeSelf());
  EXPECT_EQ(events.events, (std::vector<std::string>{"ConcentAccepted"}));
}

TEST_F(Menu, TheFirstPanelFollowsThePanelKey) {
  struct Case {
    // Without a key, or with 0, the switcher leaves all three panels on and the key reads 0. Keys
    // 1, 2 and 3 leave on only the menu, the levels or the loading panel, and the key then reads
    // 1.
    std::optional<int> key;
    bool menu, levels, loading;
    int after;
  } cases[] = {{std::nullopt, true, true, true, 0}, {0, true, true, true, 0}, {1, true, false, false, 1},
               {2, false, true, false, 1}, {3, false, false, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.value_or(-1));
    hw.Restart();
    engine::World& w = hw.world();
    // The missing key is a case of its own, so it is deleted explicitly instead of being taken as
    // absent after Restart().
    if (c.key) engine::PlayerPrefs::SetInt("Panel", *c.key);
    else engine::PlayerPrefs::DeleteKey("Panel");
    frontend::PanelSwitcher* sw = nullptr;
    {
      // All four panels are wired inside the scope and before the first Step(), so the switcher's
      // first frame finds every field set.
      engine::World::BuildScope scope(w);
      sw = w.CreateGameObject("Switcher")->AddComponent<frontend::PanelSwitcher>();
      sw->MainMenu = w.CreateGameObject("M");
      sw->LevelSelection = w.CreateGameObject("L");
      sw->Loading = w.CreateGameObject("G");
      sw->privacypolicy = w.CreateGameObject("P");
    }
    hw.Step();
    EXPECT_EQ(sw->MainMenu->activeSelf(), c.menu);
    EXPECT_EQ(sw->LevelSelection->activeSelf(), c.levels);
    EXPECT_EQ(sw->Loading->activeSelf(), c.loading);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Panel"), c.after);
    sw->AcceptPrivacy();
    EXPECT_FALSE(sw->privacypolicy->activeSelf());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("Privacy"), 1);
  }
}

TEST_F(Menu, LevelLocksFollowTheCountersUpToTheButtonsThereAre) {
  // A counter of n opens the level indexes 0 to n, which is n + 1 levels: with starter at 5,
  // indexes 0 to 5 are open and 6 is locked. The last row goes past the caps to show that a
  // counter larger than the list is harmless to the buttons there are.
  struct Case {
    const char* name;
    int starter, arcade, career;
    // Street mode is open in the rows with starter at 5 or more and shut at 4, even with arcade at
    // 4 as well. A career counter of 9 alone does not open it.
    bool street;
  } cases[] = {{"new", 0, 0, 0, false},       {"starter 5", 5, 0, 0, true}, {"both 4", 4, 4, 0, false},
               {"career 9", 0, 0, 9, false},  {"caps", 19, 19, 9, true},    {"past caps", 40, 25, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hw.Restart();
    Open([&](SaveData& s) {
      s.StarterModeLevelUnlocked = c.starter, s.ArcadeModeLevelUnlocked = c.arcade, s.CarrerModeLevelUnlocked = c.career;
    });
    auto* levels = hw.world().FindObjectOfType<frontend::LevelSelectionCloseManager>(true);
    ASSERT_TRUE(levels);
    auto check = [&](const std::vector<engine::Ref<engine::GameObject>>& buttons, int counter) {
      // The index is cast to int so that it is compared with the counter as a signed number.
      for (size_t i = 0; i < buttons.size(); ++i)
        EXPECT_EQ(Child(buttons[i].get(), 1), static_cast<int>(i) > counter) << "level index " << i;
    };
    check(levels->StarterModeLevels, c.starter);
    check(levels->ArcadeModeLevels, c.arcade);
    check(levels->CarrerModeLevels, c.career);
    EXPECT_EQ(levels->StreetMode->interactable, c.street);
    EXPECT_EQ(Child(levels->StreetMode->gameObject(), 1), !c.street);
  }
}

TEST_F(Menu, LinksOpenOnlyWebAddressesAndTheStorePageEncodesTheId) {
  Open();
  // A reference to the service's own list, so clearing it before each case really empties the
  // record and the size check counts that case alone.
  std::vector<std::string>& opened = hw.services().openedUrls;
  struct Case {
    // The actions share one menu and run in table order, so a field set by one case stays for the
    // next. That is why each case sets the id or address it depends on, and why the case that
    // turns Android off turns it on again.
    std::function<void()> act;
    std::string expected;  // "" when nothing may open
  } cases[] = {
      {[&] { menu().OpenLink("https://example.com/a"); }, "https://example.com/a"},
      {[&] { menu().OpenLink("http://example.com/b"); }, "http://example.com/b"},
      {[&] { menu().OpenLink(""); }, ""},
      {[&] { menu().OpenLink("file:///etc/passwd"); }, ""},
      {[&] { menu().OpenLink("javascript:alert(1)"); }, ""},
      {[&] { menu().BundleId = "com.example.game"; menu().RateUs(); },
       "https://play.google.com/store/apps/details?id=com.example.game"},
      {[&] { menu().BundleId = "a b&c=d"; menu().RateUs(); }, "https://play.google.com/store/apps/details?id=a%20b%26c%3Dd"},
      {[&] { menu().BundleId = ""; menu().RateUs(); }, ""},
      {[&] { menu().BundleId = "x"; menu().Android = false; menu().RateUs(); menu().Android = true; }, ""},
      {[&] { menu().PrivacyUrl = "https://example.com/privacy"; menu().OpenPrivacyLink(); }, "https://example.com/privacy"},
      {[&] { menu().PrivacyUrl = "ftp://example.com/privacy"; menu().OpenPrivacyLink(); }, ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    opened.clear();
    cases[i].act();
    if (cases[i].expected.empty()) {
      // The message after << is evaluated only when the check fails, and then the list has an
      // entry, so front() is never called on an empty list.
      EXPECT_TRUE(opened.empty()) << opened.front();
    } else {
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], cases[i].expected);
    }
  }
}

TEST_F(Menu, RewardPaysOnlyAsAWatchedVideosCallback) {
  Open([](SaveData& s) { s.UserCoins = 250, s.PrivacyPolicy = true; });
  hw.Step();
  EXPECT_EQ(engine::testing::FindWidget(hw, "UserCash")->text, "250");
  // Reward() is called directly, standing for the callback. It adds 1000, so 250 becomes 1250,
  // both in storage and, a frame later, on the coin label.
  menu().Reward();
  hw.Step();
  EXPECT_EQ(Saved().UserCoins, 1250);
  EXPECT_EQ(engine::testing::FindWidget(hw, "UserCash")->text, "1250");
}

// Layout: every screen of the menu at three shapes, with a notch's inset on the widest.
TEST_F(Menu, EveryScreenFitsTheSafeAreaWithLargeTargetsAndTextFrom16By9To21By9) {
  // The left and right values are the strips in pixels that the safe area leaves out. The notch
  // row keeps 2520 - 120 - 90 = 2310 pixels of width, starting at x = 120.
  struct Shape {
    const char* name;
    int width, height, left, right;
  } shapes[] = {{"16:9", 1920, 1080, 0, 0}, {"19.5:9", 2340, 1080, 0, 0}, {"21:9 notch", 2520, 1080, 120, 90}};
  Open();
  auto* modes = hw.world().FindObjectOfType<frontend::ModeSelectionManager>();
  // The screens form one walk through the menu and cannot be reordered: each show() starts where
  // the previous one ended. The modes step first closes the settings, and the garage step goes
  // back twice, out of the levels and then the modes.
  struct Screen {
    const char* name;
    std::function<void()> show;
  } screens[] = {
      {"consent", [] {}},
      {"home", [&] { menu().AcceptPrivacy(); }},
      {"settings", [&] { menu().OpenSettings(); }},
      {"modes", [&] { history().Back(); menu().PlayGame(); hw.StepSeconds(3.05); }},
      {"levels", [&] { modes->SelectMode(2); hw.StepSeconds(3.05); }},
      // The garage's screens, over the showroom.
      {"garage", [&] { history().Back(); history().Back(); menu().OpenGarage(); hw.StepSeconds(3.05); }},
      {"paint offer", [&] { garage().OpenPaintPanel(); garage().ClickPaint(3); }},
      {"rims offer", [&] { history().Back(); garage().OpenRimsPanel(); garage().ClickRims(2); }},
      {"not enough coins", [&] { garage().BuyRimCoin(); }},
      {"loading", [&] { menu().LoadingPanel->SetActive(true); }},
  };
  for (const Screen& s : screens) {
    s.show();
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(testing::Message() << s.name << " at " << shape.name);
      engine::ScreenState& screen = hw.world().screen();
      screen.width = shape.width;
      screen.height = shape.height;
      // Shapes without strips leave the safe area unset, so they also cover the case in which the
      // platform reports none.
      screen.safeAreaSet = shape.left + shape.right > 0;
      screen.safeArea = {float(shape.left), 0, float(shape.width - shape.left - shape.right), float(shape.height)};
      // Frames are run after the window changes and before the tree is read, so that the
      // rectangles belong to the new shape.
      hw.Step(2);
      nlohmann::json tree = nlohmann::json::parse(frontend::UiTreeJson(hw.world()));
      EXPECT_EQ(tree["window"], nlohmann::json::array({shape.width, shape.height}));
      const auto safe = tree["safeArea"];
      std::vector<nlohmann::json> shown;  // the rects of the buttons on show
      for (const auto& w : tree["widgets"]) {
        const std::string path = w["path"];
        // The backdrop and the shades fill the whole window on purpose, notch included.
        if (path.find("SafeArea") == std::string::npos && path.find("/Safe/") == std::string::npos &&
            path.find("TopBar/") == std::string::npos)
          continue;
        const auto r = w["rect"];
        const bool takesPointer = w["kind"] == "button";
        // Covered: under the panel that opened over it, not on show.
        if (w["covered"] == true) continue;
        // Rectangles are x, y, width, height. Two buttons overlap when they cross on both axes;
        // the comparisons are strict, so a button ending at x = 300 may touch one starting there.
        // Each button is compared with those listed before it, which covers every pair once.
        if (takesPointer) {
          for (const auto& other : shown)
            if (int(r[0]) < int(other[0]) + int(other[2]) && int(other[0]) < int(r[0]) + int(r[2]) &&
                int(r[1]) < int(other[1]) + int(other[3]) && int(other[1]) < int(r[1]) + int(r[3]))
              ADD_FAILURE() << path << " overlaps another button on show";
          shown.push_back(r);
        }
        // All four edges are compared with the safe area, not the window. On the notch shape a
        // widget must start at 120 or later and end by 120 + 2310 = 2430.
        EXPECT_GE(int(r[0]), int(safe[0])) << path;
        EXPECT_GE(int(r[1]), int(safe[1])) << path;
        EXPECT_LE(int(r[0]) + int(r[2]), int(safe[0]) + int(safe[2])) << path;
        EXPECT_LE(int(r[1]) + int(r[3]), int(safe[1]) + int(safe[3])) << path;
        if (takesPointer) {
          // The shorter side decides, so a wide but flat button fails. The limit is in window
          // pixels and is the same for all shapes, which share a height of 1080.
          EXPECT_GE(std::min(int(r[2]), int(r[3])), 110) << path;
        }
        if (w.contains("fontPx")) {
          EXPECT_GE(double(w["fontPx"]), 28.0) << path;
        }
      }
    }
  }
}

}  // namespace
