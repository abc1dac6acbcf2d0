// The garage in the menu scene, by its operations and the widgets they show: the car records
// on a first start and on old saves, browsing, buying cars and items at the edges of the
// balance, the pickers and their resets, and the faults it no longer has (accept first, two
// taps in a frame, short lists, ids out of range, a chosen car past the list).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "audio/SoundManager.h"
#include "frontend/Frontend.h"
#include "garage/Garage.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiKit.h"
#include "platform/engine/ui/UiTesting.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "scenes/cars/CarTemplate.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

using garage::GarageManager;
using state::CarData;
using state::SaveData;
using state::SaveLoadManager;

// Reads the file as it stands, so a test can compare two saves byte for byte. A file that can't be
// opened reads as an empty string, with no error.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The menu scene opened from the boot scene after `prepare` has shaped the save on disk.
class Garage : public ::testing::Test {
 protected:
  // The static SaveData outlives both the fixture and hw.Restart(), so it is reset before prepare
  // runs. Otherwise coins or records left by the previous test would reach the file that SaveGame
  // writes here. Whatever prepare leaves in the instance replaces the save on disk, even when an
  // earlier run had written one.
  void Open(const std::function<void(SaveData&)>& prepare = {}) {
    SaveData::Instance = SaveData();
    if (prepare) prepare(SaveData::Instance);
    SaveLoadManager::SaveGame();
    scenes::RegisterAll(hw.world(), frontend::kMainMenuScene);
    hw.world().LoadSceneNow(scenes::kBootScene);
    hw.Step(2);
    // A fatal check returns from Open alone. The calling test goes on after it, with the failure
    // recorded.
    ASSERT_EQ(engine::SceneManager::GetActiveSceneName(), frontend::kMainMenuScene);
    ASSERT_TRUE(GarageManager::Instance);
  }
  /// Opens the garage panel as the GARAGE button does, and waits out the loading panel.
  void OpenGarage() {
    frontend::MainMenuManager::Instance->OpenGarage();
    hw.StepSeconds(3.1);
  }
  // The instance is looked up on each call because hw.Restart() replaces the world. A reference
  // taken before a restart must not be used after it.
  GarageManager& g() { return *GarageManager::Instance; }
  frontend::MainMenuManager& menu() { return *frontend::MainMenuManager::Instance; }
  // Blanks the instance before loading, so what comes back was read from disk and not left over in
  // memory. It therefore discards changes not yet saved. The result refers to the shared instance,
  // so a later Saved() or Open() changes what an earlier reference shows.
  const SaveData& Saved() {
    SaveData::Instance = SaveData();
    SaveLoadManager::LoadGame();
    return SaveData::Instance;
  }
  // The record in memory, which can be ahead of the disk: equipping an owned item changes it
  // without saving. Loading replaces the instance, so fetch the record again after Saved().
  CarData& Record(int car) { return SaveData::Instance.CarsData[static_cast<size_t>(car)]; }
  // Asks about widgets on screen, not about active flags. After calling a manager directly, step a
  // frame before asking, so that the change has been drawn.
  bool Shows(std::string_view name) { return engine::testing::FindWidget(hw, name).has_value(); }
  // A missing widget gives a readable marker, so a failed comparison says what was wrong and an
  // empty optional is not dereferenced.
  std::string TextOf(std::string_view name) {
    auto e = engine::testing::FindWidget(hw, name);
    return e ? e->text : "<not on screen>";
  }
  // Reads the child's own flag, whatever its parents' state, so a lock can be checked while its
  // picker is closed. The lock is child 1 on a rim button and child 0 on a paint button.
  static bool Child(const engine::Ref<engine::GameObject>& o, int i) {
    return o->transform().GetChild(i)->gameObject()->activeSelf();
  }
  levelplay::CarCustomization& Look(int car) {
    return *g().Vehciles[static_cast<size_t>(car)].Vehicles->GetComponent<levelplay::CarCustomization>();
  }
  // Returns the material pointer. Tests compare identity, so two different materials of equal
  // colour still count as different paints.
  engine::MaterialPtr Body(int car) {
    return Look(car).CarBody->GetComponent<engine::MeshRenderer>()->sharedMaterial();
  }
  /// Which of the car's rim sets shows (1-based), 0 for none.
  int RimShown(int car) {
    const auto& rims = Look(car).rims;
    // The front left wheel stands for its whole set, and the first active one wins. Index 0 is
    // reported as rim 1, matching the numbering of rimNo in the save.
    for (size_t i = 0; i < rims.size(); ++i)
      if (rims[i].FLeft->activeSelf()) return static_cast<int>(i) + 1;
    return 0;
  }
  // Matches part of the clip's name and counts from the start of the recording. To check one
  // action, take the count before it and compare.
  int Played(std::string_view clipPart) {
    int n = 0;
    for (const auto& r : hw.audio().records())
      if (r.clip.find(clipPart) != std::string::npos) ++n;
    return n;
  }
  size_t cars() { return g().Vehciles.size(); }

  // GoogleTest builds a new fixture for each test, so each has its own world. Within a test,
  // Restart() gives a new world on the same data directory.
  engine::testing::HeadlessWorld hw;
};

// Records ----------------------------------------------------------------------------------------

TEST_F(Garage, AFirstStartWritesARecordPerCarOwnsCarZeroAndLeavesConsentToTheMenu) {
  // Nothing is prepared, so the save starts as a default SaveData. The records checked below must
  // have been added and written to disk during start-up.
  Open();
  const SaveData& s = Saved();
  ASSERT_EQ(s.CarsData.size(), cars());
  ASSERT_GE(cars(), 3u);
  for (size_t i = 0; i < cars(); ++i) {
    SCOPED_TRACE(i);
    const CarData& r = s.CarsData[i];
    EXPECT_EQ(r.unlocked, i == 0);
    EXPECT_EQ(r.rimNo, 1);
    EXPECT_EQ(r.paintNo, garage::kFactoryPaint);
    // The flags must be a copy of the car's own list, and the next check makes sure that this list
    // starts with an owned rim.
    EXPECT_EQ(r.rimsUnlocked, g().Vehciles[i].UnlcokedRims);
    EXPECT_EQ(r.rimsUnlocked.front(), true) << "the rims it comes on";
    EXPECT_EQ(r.PaintUnlocked, std::vector<bool>(8, false));
  }
  EXPECT_FALSE(s.PrivacyPolicy) << "only accepting gives consent";
  hw.Step();
  EXPECT_TRUE(Shows("GDPRPanel"));

  // Taken after the first start has written its records, as the text the second start has to
  // reproduce exactly.
  const std::string first = ReadFile(hw.dataDir() / "SaveFile.json");
  hw.Restart();
  // Open blanks the instance and then saves it, so the callback loads the existing file back
  // first. Without that, Open would overwrite the save with defaults and this would be another
  // first start.
  Open([](SaveData& d) { SaveLoadManager::LoadGame(), (void)d; });
  EXPECT_EQ(ReadFile(hw.dataDir() / "SaveFile.json"), first) << "a second start adds nothing";
}

// Each case writes its own save into a restarted world and then judges what start-up left on disk.
// Open replaces the file each time, so the cases don't depend on their order.
TEST_F(Garage, OldSavesGetTheMissingRecordsAndListsAndLoseNothing) {
  struct Case {
    const char* name;
    std::function<void(SaveData&)> prepare;
    std::function<void(const SaveData&, size_t cars)> check;
  } cases[] = {
      {"consent accepted before any garage",
       [](SaveData& s) { s.PrivacyPolicy = true, s.UserCoins = 700; },
       [](const SaveData& s, size_t n) {
         ASSERT_EQ(s.CarsData.size(), n);
         EXPECT_TRUE(s.CarsData[0].unlocked);
         EXPECT_FALSE(s.CarsData[1].unlocked);
         EXPECT_TRUE(s.PrivacyPolicy);
         EXPECT_EQ(s.UserCoins, 700);
       }},
      {"two records of an older garage, short lists",
       [](SaveData& s) {
         s.PrivacyPolicy = true;
         // The first record has two of three rim flags and four of eight paint flags, the second
         // has none at all. Lengthening must add the missing tail and keep the flags already
         // there.
         s.CarsData = {CarData(true, 2, 3, {false, true}, {false, false, false, true}), CarData(true, 1, 8, {}, {})};
       },
       [](const SaveData& s, size_t n) {
         ASSERT_EQ(s.CarsData.size(), n);
         // The saved false for the first rim survives although the car's own list begins with
         // true. Only the third rim flag and the last four paint flags are added.
         EXPECT_EQ(s.CarsData[0], CarData(true, 2, 3, {false, true, false}, {false, false, false, true, false, false, false, false}))
             << "kept, then lengthened with the car's own flags";
         EXPECT_EQ(s.CarsData[1].rimsUnlocked, (std::vector<bool>{true, false, false}));
         EXPECT_TRUE(s.CarsData[1].unlocked) << "an owned second car stays owned";
         EXPECT_FALSE(s.CarsData[2].unlocked) << "car 0 is only given on an empty list";
       }},
      {"more records than cars",
       [](SaveData& s) {
         s.PrivacyPolicy = true;
         // Nine records against six cars. The owned one is placed last, where cutting the list or
         // moving its entries would show.
         s.CarsData.assign(9, CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
         s.CarsData[8].unlocked = true;
       },
       [](const SaveData& s, size_t) {
         ASSERT_EQ(s.CarsData.size(), 9u) << "never removed";
         EXPECT_TRUE(s.CarsData[8].unlocked) << "nor reordered";
         EXPECT_FALSE(s.CarsData[0].unlocked);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hw.Restart();
    Open(c.prepare);
    c.check(Saved(), cars());
  }
}

TEST_F(Garage, AChosenCarPastTheListShowsCarZero) {
  // The saved index is out of range. The garage must fall back to car 0, show that model alone and
  // log the bad index, and not index the list with 99.
  Open([](SaveData& s) { s.CurrentCar = 99; });
  EXPECT_EQ(g().currentCar, 0);
  EXPECT_TRUE(g().Vehciles[0].Vehicles->activeSelf());
  for (size_t i = 1; i < cars(); ++i) EXPECT_FALSE(g().Vehciles[i].Vehicles->activeSelf());
  EXPECT_TRUE(hw.log().Contains("no car 99", engine::LogLevel::Warning));
}

TEST_F(Garage, EachModelWearsItsSavedLookWhenFirstShown) {
  Open([](SaveData& s) {
    s.PrivacyPolicy = true;
    // One record for each of the six cars, all owned. Only car 2 has a look of its own, so a look
    // put on the wrong model would be noticed.
    s.CarsData.assign(6, CarData(true, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
    s.CarsData[2] = CarData(true, 3, 5, {true, false, true}, {false, false, false, false, false, true, false, false});
  });
  // Two steps from car 0 bring up car 2 for the first time.
  g().Next();
  g().Next();
  hw.Step();
  // Rim numbers count from 1 and paint ids from 0, so rimNo 3 is the third rim set while paintNo 5
  // is paint[5].
  EXPECT_EQ(RimShown(2), 3);
  EXPECT_EQ(Body(2), Look(2).paint[5].Colors);
  // DefaultPaint has to follow the saved paint as well, since closing the paint picker puts
  // DefaultPaint back on the body.
  EXPECT_EQ(Look(2).DefaultPaint, Look(2).paint[5].Colors);
  EXPECT_EQ(Look(2).id, 2);
}

// Browsing and buying cars -----------------------------------------------------------------------

TEST_F(Garage, NextAndPreWrapAndALockedCarShowsItsPriceAndHidesTheOffers) {
  Open([](SaveData& s) { s.PrivacyPolicy = true; });
  OpenGarage();
  EXPECT_TRUE(Shows("SelectBtn"));
  EXPECT_FALSE(Shows("BuyBtn"));
  // With six cars, Pre from car 0 lands on car 5, and the Next after it returns to 0.
  g().Pre();
  EXPECT_EQ(g().currentCar, static_cast<int>(cars()) - 1) << "below 0 wraps to the last";
  g().Next();
  EXPECT_EQ(g().currentCar, 0) << "past the last wraps to 0";
  EXPECT_EQ(Played("button_click") >= 2, true);

  // The offer is switched on by hand, without tapping a swatch, to check that browsing closes it.
  // A purchase applies to the car on show, so an offer must not stay up over another car.
  g().GetpaintPanel->SetActive(true);
  g().Next();
  hw.Step();
  EXPECT_FALSE(Shows("SelectBtn"));
  // The label is the button's first child. The price in it comes from the car's own entry, not
  // from a number fixed in the test.
  EXPECT_EQ(g().BuyBtn->transform().GetChild(0)->gameObject()->GetComponent<engine::Text>()->text,
            "UNLOCK " + std::to_string(g().Vehciles[1].price) + " COINS");
  EXPECT_FALSE(g().GetpaintPanel->activeSelf());
  EXPECT_TRUE(g().Vehciles[1].Vehicles->activeSelf());
  EXPECT_FALSE(g().Vehciles[0].Vehicles->activeSelf());
}

TEST_F(Garage, ACarCostsItsPriceExactlyOnceAndIsNotChosenByBuying) {
  struct Case {
    int coins;
    bool bought;
  } cases[] = {{2999, false}, {3000, true}, {6000, true}};
  // 2999 is one coin short and 3000 is the exact price, leaving 0. 6000 could pay twice, so a
  // double charge would leave 0 where 3000 is expected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    hw.Restart();
    Open([&](SaveData& s) { s.UserCoins = c.coins, s.PrivacyPolicy = true; });
    OpenGarage();
    // The price is fixed here so that the limits hold whatever the car's template asks.
    g().Vehciles[1].price = 3000;
    g().Next();
    // Counted after Next, which plays a click of its own, so that only sounds from buying would
    // raise the number.
    const int sounds = static_cast<int>(hw.audio().records().size());
    // Both calls come before the next frame, so the buttons have had no chance to change. The
    // second call must find the car already unlocked and take nothing.
    g().BuyCar();
    g().BuyCar();  // a second tap in the same frame
    hw.Step();
    const SaveData& s = Saved();
    EXPECT_EQ(s.CarsData[1].unlocked, c.bought);
    EXPECT_EQ(s.UserCoins, c.bought ? c.coins - 3000 : c.coins);
    // Buying must leave the choice of car alone. Only SelectCar changes CurrentCar.
    EXPECT_EQ(s.CurrentCar, 0);
    EXPECT_EQ(Shows("NotEnoughCoinPanel"), !c.bought);
    EXPECT_EQ(Shows("SelectBtn"), c.bought);
    EXPECT_EQ(Shows("BuyBtn"), !c.bought);
    EXPECT_EQ(TextOf("UserCash"), std::to_string(s.UserCoins));
    EXPECT_EQ(static_cast<int>(hw.audio().records().size()), sounds) << "no sound";
  }
}

TEST_F(Garage, SelectChoosesTheCarAndOpensTheModesAtOnce) {
  Open([](SaveData& s) {
    s.PrivacyPolicy = true;
    s.CarsData.assign(6, CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
    s.CarsData[0].unlocked = s.CarsData[3].unlocked = true;
  });
  OpenGarage();
  // Passes the locked cars 1 and 2 to reach car 3, the other owned one, so the index saved below
  // can't be a leftover 0.
  for (int i = 0; i < 3; ++i) g().Next();
  const size_t sounds = hw.audio().records().size();
  g().SelectCar();
  EXPECT_EQ(Saved().CurrentCar, 3);
  EXPECT_TRUE(menu().ModeSelectionPanel->activeSelf()) << "no loading wait";
  auto& history = *menu().genericMenuList;
  // The caption is compared letter for letter, so this text has to change together with the one
  // the menu shows.
  EXPECT_EQ(history.Panelname->text, "MODE SELECRION");
  // The history keeps the open panel together with the name of the screen that Back returns to,
  // which is why the last name is the garage's and not the modes'.
  EXPECT_EQ(history.names.back(), "GARAGE");
  EXPECT_EQ(history.panels.back(), menu().ModeSelectionPanel);
  EXPECT_EQ(hw.audio().records().size(), sounds);
  hw.Step();
  EXPECT_TRUE(Shows("StarterBtn"));
}

// Paints and rims --------------------------------------------------------------------------------

TEST_F(Garage, AnItemCostsFiveHundredOnceAndTheOwnedOnesCostNothing) {
  struct Case {
    const char* kind;
    int coins;
    bool bought;
  } cases[] = {{"rim", 499, false}, {"rim", 500, true}, {"paint", 499, false}, {"paint", 500, true}, {"paint", 1200, true}};
  // 499 and 500 stand on either side of the price. With 1200 a second charge would be affordable
  // and would leave 200, so the expected 700 proves that one purchase was paid for.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " with " << c.coins);
    hw.Restart();
    Open([&](SaveData& s) { s.UserCoins = c.coins, s.PrivacyPolicy = true; });
    OpenGarage();
    const bool rim = std::string(c.kind) == "rim";
    if (rim) {
      g().OpenRimsPanel();
      // Rim ids count from 1, so id 2 is rimsUnlocked[1] and RimsBtn[1] in the checks below.
      g().ClickRims(2);
      EXPECT_TRUE(g().GetRimsPanel->activeSelf()) << "the offer for a rim not owned";
      g().BuyRimCoin();
      g().BuyRimCoin();  // two taps in one frame
    } else {
      g().OpenPaintPanel();
      // Paint ids count from 0, so id 4 is PaintUnlocked[4] and PaintBtn[4] with no shift.
      g().ClickPaint(4);
      EXPECT_TRUE(g().GetpaintPanel->activeSelf());
      g().BuyPaintCoin();
      g().BuyPaintCoin();
    }
    hw.Step();
    const SaveData& s = Saved();
    EXPECT_EQ(s.UserCoins, c.bought ? c.coins - 500 : c.coins);
    EXPECT_EQ(Shows("NotEnoughCoinPanel"), !c.bought);
    if (rim) {
      EXPECT_EQ(s.CarsData[0].rimsUnlocked[1], c.bought);
      EXPECT_EQ(s.CarsData[0].rimNo, c.bought ? 2 : 1);
      // When the coins don't reach, the offer stays open behind the not-enough panel. A purchase
      // closes it.
      EXPECT_EQ(g().GetRimsPanel->activeSelf(), !c.bought);
      EXPECT_EQ(Child(g().RimsBtn[1], 1), !c.bought) << "the lock goes";
    } else {
      EXPECT_EQ(s.CarsData[0].PaintUnlocked[4], c.bought);
      EXPECT_EQ(s.CarsData[0].paintNo, c.bought ? 4 : 8);
      EXPECT_EQ(Child(g().PaintBtn[4], 0), !c.bought);
      // A refused purchase must leave DefaultPaint alone even though the body may be showing a
      // preview of paint 4. The two sides are compared as pointers, so this covers both outcomes.
      EXPECT_EQ(Look(0).DefaultPaint == Look(0).paint[4].Colors, c.bought) << "a purchase is the car's paint now";
    }
    // Two calls, one chime: the second call in the frame must do nothing, not just charge nothing.
    EXPECT_EQ(Played("purchase_coins"), c.bought ? 1 : 0);
  }
}

TEST_F(Garage, TapsOnALockedCarDoNothing) {
  // 5000 coins would pay for any single item, so a lack of coins can't be what stops the taps.
  Open([](SaveData& s) { s.PrivacyPolicy = true, s.UserCoins = 5000; });
  OpenGarage();
  g().Next();
  // Read after Next, so the comparison at the end covers the taps and nothing that opening or
  // browsing may have written.
  const std::string before = ReadFile(hw.dataDir() / "SaveFile.json");
  const engine::MaterialPtr body = Body(1);
  for (int id : {0, 3, 7}) g().ClickPaint(id);
  for (int id : {1, 2, 3}) g().ClickRims(id);
  EXPECT_FALSE(g().GetpaintPanel->activeSelf());
  EXPECT_FALSE(g().GetRimsPanel->activeSelf());
  EXPECT_EQ(Body(1), body) << "no preview";
  EXPECT_EQ(RimShown(1), 1);
  // The record in memory is checked apart from the file, because an equip changes memory without
  // saving and the file alone would not reveal it.
  EXPECT_EQ(Record(1), CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
  EXPECT_EQ(ReadFile(hw.dataDir() / "SaveFile.json"), before);
}

// Valid rim ids are 1 to 3 and valid paint ids 0 to 8, the last being the factory paint. The ids
// tried here lie on both sides of those ranges, with 0 a bad id for a rim but a good one for a
// paint.
TEST_F(Garage, IdsPastTheListsAndNothingTappedAreIgnoredWithAWarning) {
  Open([](SaveData& s) { s.PrivacyPolicy = true, s.UserCoins = 5000; });
  OpenGarage();
  const CarData before = Record(0);
  g().BuyRimCoin();    // selectedRim 0: nothing tapped yet
  g().BuyPaintCoin();  // nor a paint
  g().SuccesVideoRim();
  for (int id : {0, 4, -1}) g().ClickRims(id);
  for (int id : {9, 12, -1}) g().ClickPaint(id);
  EXPECT_EQ(Record(0), before);
  EXPECT_EQ(Saved().UserCoins, 5000);
  EXPECT_EQ(RimShown(0), 1);
  // Three purchases with nothing selected, three bad rim ids and three bad paint ids make nine
  // calls, and each must leave a warning.
  EXPECT_GE(hw.log().Count(engine::LogLevel::Warning), 9);
  EXPECT_FALSE(g().GetRimsPanel->activeSelf());
}

TEST_F(Garage, AnOwnedRimEquipsInMemoryAndSelectSavesItIntoTheLevel) {
  Open([](SaveData& s) {
    s.PrivacyPolicy = true;
    s.CarsData.assign(6, CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
    // Rim 3 is owned but not equipped, so tapping it equips it at once and makes no offer.
    s.CarsData[0] = CarData(true, 1, 8, {true, false, true}, std::vector<bool>(8, false));
  });
  OpenGarage();
  g().OpenRimsPanel();
  g().ClickRims(3);
  EXPECT_TRUE(hw.log().Contains("Equiped"));
  EXPECT_FALSE(g().GetRimsPanel->activeSelf()) << "owned: no offer";
  EXPECT_EQ(Record(0).rimNo, 3);
  {
    // The file is parsed directly because Saved() would load the disk over the instance and lose
    // the unsaved equip that SelectCar has to write further down.
    std::ifstream in(hw.dataDir() / "SaveFile.json");
    EXPECT_EQ(nlohmann::json::parse(in)["CarsData"][0]["rimNo"], 1) << "the equip alone is not saved";
  }
  menu().genericMenuList->Back();
  EXPECT_EQ(RimShown(0), 3) << "closing the picker puts the equipped rim back";
  // SelectCar writes the whole save, so the equip made earlier reaches the disk together with the
  // chosen car.
  g().SelectCar();
  EXPECT_EQ(Saved().CarsData[0].rimNo, 3);
}

TEST_F(Garage, ClosingThePickersUndoesThePreviewsAndReturnsToTheChosenCar) {
  Open([](SaveData& s) {
    s.PrivacyPolicy = true;
    // Every car owns paint 2 and wears the factory paint. That gives one paint that equips at once
    // and others, such as 5, that bring up the offer.
    s.CarsData.assign(6, CarData(true, 1, 8, {true, false, false}, {false, false, true, false, false, false, false, false}));
  });
  OpenGarage();
  auto& history = *menu().genericMenuList;
  // Rims: the close-up, a preview of a rim not owned, then back.
  g().OpenRimsPanel();
  EXPECT_EQ(history.Panelname->text, "RIMS SELECTION");
  EXPECT_FALSE(g().LowerBar->activeSelf());
  EXPECT_FALSE(g().MainCam->activeSelf());
  EXPECT_TRUE(g().RimCam->activeSelf());
  g().ClickRims(2);
  EXPECT_EQ(RimShown(0), 2);
  // Back both closes the picker and resets what it changed: the rim on the model, the cameras, the
  // lower bar and the heading.
  history.Back();
  EXPECT_EQ(RimShown(0), 1) << "the saved rim again";
  EXPECT_TRUE(g().MainCam->activeSelf());
  EXPECT_FALSE(g().RimCam->activeSelf());
  EXPECT_TRUE(g().LowerBar->activeSelf());
  EXPECT_EQ(history.Panelname->text, "GARAGE");

  // Paints: an owned paint equips but the body goes back to the car's paint when it closes.
  const engine::MaterialPtr factory = Look(0).DefaultPaint;
  g().OpenPaintPanel();
  EXPECT_EQ(history.Panelname->text, "PAINT SELECTION");
  g().ClickPaint(2);
  EXPECT_EQ(Record(0).paintNo, 2);
  EXPECT_EQ(Body(0), Look(0).paint[2].Colors);
  // Equipping and buying differ here. An equip sets paintNo and the body, a purchase also sets
  // DefaultPaint.
  EXPECT_EQ(Look(0).DefaultPaint, factory) << "equipping leaves DefaultPaint";
  g().ClickPaint(5);
  EXPECT_TRUE(g().GetpaintPanel->activeSelf());
  history.Back();
  // The body goes back to DefaultPaint, not to paintNo. So it shows the factory material again
  // although the record now says 2.
  EXPECT_EQ(Body(0), factory);

  // Browsing to another car, then leaving the garage: the chosen car again.
  g().Next();
  g().Next();
  // With the picker already closed, this Back leaves the garage itself. Car 2 was on show but
  // never selected, so the model must return to car 0.
  history.Back();
  EXPECT_EQ(g().currentCar, 0);
  EXPECT_TRUE(g().Vehciles[0].Vehicles->activeSelf());
  EXPECT_FALSE(g().Vehciles[2].Vehicles->activeSelf());
  EXPECT_TRUE(menu().MainMenuPanel->activeSelf()) << "the home is back";
}

TEST_F(Garage, AVideoUnlocksOnlyWhenTheRewardComesOnTheCarThenShown) {
  Open([](SaveData& s) {
    s.PrivacyPolicy = true, s.UserCoins = 100;
    s.CarsData.assign(6, CarData(true, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
  });
  OpenGarage();
  g().OpenPaintPanel();
  g().ClickPaint(6);
  // The tapped paint, 6, is remembered across the change of car, while the car is taken at the
  // moment of the reward. So car 1 gets the paint and car 0 does not.
  g().Next();  // the reward lands on the car shown when it comes
  g().SuccesVideoPaint();
  // The repeated reward must change nothing: one chime is counted at the end, and the coins stay
  // at 100.
  g().SuccesVideoPaint();  // a second reward of the same video
  const SaveData& s = Saved();
  EXPECT_FALSE(s.CarsData[0].PaintUnlocked[6]);
  EXPECT_TRUE(s.CarsData[1].PaintUnlocked[6]);
  EXPECT_EQ(s.CarsData[1].paintNo, 6);
  EXPECT_EQ(s.UserCoins, 100) << "a video costs no coins";
  EXPECT_EQ(Look(1).DefaultPaint, Look(1).paint[6].Colors);
  EXPECT_EQ(Played("purchase_coins"), 1);
}

/// What the player sees of a car's paint: the body, the roof and each mirror, each by the
/// material it draws with.
struct Paintwork {
  engine::MaterialPtr body, roof;
  std::vector<engine::MaterialPtr> mirrors;
};
// Finds the parts by name in the model and reads their renderers, so the check sees what is drawn
// and not what CarCustomization believes. The names and slots must match the model: Find's result
// is used unchecked, and at() throws if the shell has fewer than three materials.
Paintwork PaintworkOf(engine::GameObject& car) {
  Paintwork p;
  // Slot 0 of the shell's materials is the body and slot 2 the roof.
  const auto& shell = car.transform().Find("Body")->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterials();
  p.body = shell.at(0);
  p.roof = shell.at(2);
  for (const char* m : {"MirrorLeft", "MirrorRight"})
    p.mirrors.push_back(car.transform().Find(m)->gameObject()->GetComponent<engine::MeshRenderer>()->sharedMaterial());
  return p;
}

// A paint used to stop at the body shell: a blue car kept its red mirrors and roof.
TEST_F(Garage, APaintCoversTheMirrorsAndTheRoofAndTheFactoryPaintBringsBackTheOwnRoof) {
  Open([](SaveData& s) {
    s.PrivacyPolicy = true;
    // Exactly enough for one paint, which the third step spends on paint 3. Paint 1 is owned
    // beforehand and so costs nothing.
    s.UserCoins = 500;
    s.CarsData.assign(6, CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
    s.CarsData[0] = CarData(true, 1, 8, {true, false, false}, {false, true, false, false, false, false, false, false});
  });
  OpenGarage();
  engine::GameObject& car = *g().Vehciles[0].Vehicles;
  // Taken before any tap, while the car wears its factory paint, as the look that the factory step
  // must bring back.
  const Paintwork factory = PaintworkOf(car);
  ASSERT_EQ(factory.body, Look(0).factoryPaint());
  // The roof must differ from the body at the start, or the later check that the roof gets its own
  // shade back would prove nothing.
  EXPECT_NE(factory.roof, factory.body) << "the template gives the roof its own shade";
  for (const auto& m : factory.mirrors) EXPECT_EQ(m, factory.body);

  struct Step {
    const char* name;
    std::function<void()> act;
    int paint;  // what the body, roof and mirrors show; 8 the factory look
  } steps[] = {
      {"a preview of paint 3", [&] { g().OpenPaintPanel(), g().ClickPaint(3); }, 3},
      {"an owned paint equipped", [&] { g().ClickPaint(1); }, 1},
      {"paint 3 bought", [&] { g().ClickPaint(3), g().BuyPaintCoin(); }, 3},
      {"the factory paint tapped", [&] { g().ClickPaint(garage::kFactoryPaint); }, 8},
      {"the picker closed: the bought paint, the car's paint now", [&] { menu().genericMenuList->Back(); }, 3},
  };
  // The steps run in order on one car and each builds on the last. After the purchase DefaultPaint
  // is paint 3. Tapping the factory paint changes the body and the record but not DefaultPaint, so
  // closing the picker shows paint 3 again.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    hw.Step();
    const Paintwork now = PaintworkOf(car);
    if (step.paint == garage::kFactoryPaint) {
      EXPECT_EQ(now.body, factory.body);
      EXPECT_EQ(now.roof, factory.roof);
    } else {
      EXPECT_EQ(now.body, Look(0).paint[static_cast<size_t>(step.paint)].Colors);
      // Any paint but the factory one goes on the roof too, as the same material as the body.
      EXPECT_EQ(now.roof, now.body);
    }
    for (const auto& m : now.mirrors) EXPECT_EQ(m, now.body);
  }
}

// The level's car is painted by the same code: body, roof and mirrors in the saved paint.
TEST_F(Garage, TheLevelsCarWearsThePaintOnItsMirrorsAndRoofToo) {
  // Does by hand what Open does, because the boot scene must lead to a level here and Open asserts
  // that the menu came up.
  SaveData::Instance = SaveData();
  SaveData::Instance.PrivacyPolicy = true;
  SaveData::Instance.CarsData.assign(6, CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
  SaveData::Instance.CarsData[1] = CarData(true, 1, 5, {true, false, false}, {false, false, false, false, false, true, false, false});
  // Car 1 and paint 5, so a level that fell back to the first car or the factory paint would fail
  // the checks.
  SaveData::Instance.CurrentCar = 1;
  SaveLoadManager::SaveGame();
  scenes::RegisterAll(hw.world(), levelplay::ModeScene(0));
  hw.world().LoadSceneNow(scenes::kBootScene);
  hw.Step(3);
  ASSERT_TRUE(levelplay::GameHandler::Instance);
  engine::GameObject* car = levelplay::GameHandler::Instance->gameObject()->GetComponent<levelplay::LevelManager>()->currentCar.get();
  ASSERT_TRUE(car);
  auto* look = car->GetComponent<levelplay::CarCustomization>();
  const Paintwork p = PaintworkOf(*car);
  EXPECT_EQ(p.body, look->paint[5].Colors);
  EXPECT_EQ(p.roof, p.body);
  for (const auto& m : p.mirrors) EXPECT_EQ(m, p.body);
}

// Once another paint was equipped there was no swatch to go back to the factory paint (id 8).
TEST_F(Garage, TheFactoryPaintIsOwnedFromTheStartAndTakesTheCarBack) {
  Open([](SaveData& s) {
    s.PrivacyPolicy = true;
    s.UserCoins = 900;
    s.CarsData.assign(6, CarData(false, 1, 8, {true, false, false}, std::vector<bool>(8, false)));
    // The record wears paint 3, and its eight flags cover ids 0 to 7. The factory paint, id 8, has
    // no flag, so its ownership can't be read from this list.
    s.CarsData[0] = CarData(true, 1, 3, {true, false, false}, {false, false, false, true, false, false, false, false});
  });
  OpenGarage();
  ASSERT_TRUE(engine::testing::Tap(hw, "PaintsBtn"));
  ASSERT_TRUE(Shows("PaintFactory"));
  // Eight template paints and the factory swatch behind them, which makes its index equal to its
  // id, 8.
  ASSERT_EQ(g().PaintBtn.size(), 9u);
  EXPECT_FALSE(Child(g().PaintBtn[garage::kFactoryPaint], 0)) << "no lock: every car owns its factory paint";
  EXPECT_EQ(g().PaintBtn[garage::kFactoryPaint]->GetComponent<engine::Image>()->color, Look(0).factoryPaint()->color);
  EXPECT_EQ(Body(0), Look(0).paint[3].Colors) << "the bought paint to begin with";

  ASSERT_TRUE(engine::testing::Tap(hw, "PaintFactory"));
  EXPECT_EQ(Body(0), Look(0).factoryPaint());
  EXPECT_FALSE(g().GetpaintPanel->activeSelf()) << "nothing to buy";
  EXPECT_EQ(Record(0).paintNo, garage::kFactoryPaint);
  EXPECT_TRUE(hw.log().Contains("Equiped", engine::LogLevel::Info));
  // The factory paint is still the tapped one. The 900 coins would cover an item, so the unchanged
  // balance further down shows that this call bought nothing.
  g().BuyPaintCoin();

  // Equipped as any owned paint: SELECT saves it, and the next start shows the factory paint.
  ASSERT_TRUE(engine::testing::Tap(hw, "BackBtn"));
  ASSERT_TRUE(engine::testing::Tap(hw, "SelectBtn"));
  // Closing the picker has put DefaultPaint back on the body, but SELECT saves paintNo, which the
  // tap set to 8.
  EXPECT_EQ(Saved().CarsData[0].paintNo, garage::kFactoryPaint);
  EXPECT_EQ(Saved().UserCoins, 900) << "never paid for";
  hw.Restart();
  // The save is loaded back before Open writes it, so this start continues from the file SELECT
  // left and not from a blank one.
  Open([](SaveData& s) { SaveLoadManager::LoadGame(), (void)s; });
  hw.Step();
  EXPECT_EQ(Body(0), Look(0).factoryPaint());
  EXPECT_EQ(Look(0).DefaultPaint, Look(0).factoryPaint());
}

// Layout --------------------------------------------------------------------------------------

/// The car as `camera` draws it: the screen box (pixels, bottom-left origin) round every vertex
/// of every part it shows.
engine::Rect OnScreen(engine::GameObject& car, const engine::Camera& camera) {
  // The box starts inside out so that the first vertex sets all four sides. If no part has a mesh
  // to draw it stays that way and overlaps no widget.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (engine::MeshRenderer* r : car.GetComponentsInChildren<engine::MeshRenderer>()) {
    if (!r->mesh || !r->enabled()) continue;
    const engine::Matrix4 m = r->transform().localToWorldMatrix();
    for (const engine::Vector3& v : r->mesh->positions) {
      // The fourth component is 1 so that the matrix moves the point as well as turning and
      // scaling it.
      const engine::Vector3 p = camera.WorldToScreenPoint(engine::Vector3(m * engine::Vector4(v, 1)));
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/// The drawn widgets (anything not see-through) over `box`, each with the share of the box it
/// covers, "name 12%"; those under `allowed` of it are left out.
std::vector<std::string> Covering(engine::testing::HeadlessWorld& hw, const engine::Rect& box, float allowed = 0.0f) {
  std::vector<std::string> out;
  for (const engine::UiElement& e : hw.world().GetSystem<engine::UiSystem>()->visible()) {
    // A widget with an alpha of 0.05 or less counts as see-through. Those without a common area
    // are dropped here too, so the width and height computed below are positive.
    if (e.color.w <= 0.05f || !Overlap(e.screenRect, box)) continue;
    const engine::Rect& r = e.screenRect;
    const float w = std::min(r.x + r.width, box.x + box.width) - std::max(r.x, box.x);
    const float h = std::min(r.y + r.height, box.y + box.height) - std::max(r.y, box.y);
    // The share is of the car's box, not of the widget. A 200 by 100 overlap on a 1000 by 400 box
    // gives 20000 / 400000, listed as 5%. Each widget is measured alone and the shares are not
    // added up.
    const float share = w * h / (box.width * box.height);
    if (share > allowed) out.push_back(e.name + " " + std::to_string(static_cast<int>(std::lround(share * 100))) + "%");
  }
  return out;
}

struct ScreenShape {
  const char* name;
  int width, height;
  float left, right;
} const kScreenShapes[] = {{"16:9", 1920, 1080, 0, 0}, {"21:9 notch", 2520, 1080, 120, 90}};

/// The share of the car's screen box a widget may cover: a corner, never the car.
constexpr float kSmallPart = 0.03f;

// The home's buttons stood over the car, the paint offer over its front, the name card over it
// in the close-up. On each screen, from every side the orbit can show, at the lowest and the
// highest tilt, no widget covers more than a corner of the car's box.
TEST_F(Garage, NoWidgetCoversTheCarOnTheHomeTheGarageThePaintOfferOrTheCloseUp) {
  for (const ScreenShape& shape : kScreenShapes) {
    SCOPED_TRACE(shape.name);
    hw.Restart();
    // The shape is set after the restart, which brings a new world with its own screen, and before
    // Open builds the scene on it.
    engine::ScreenState& screen = hw.world().screen();
    screen.width = shape.width;
    screen.height = shape.height;
    screen.safeAreaSet = shape.left + shape.right > 0;
    // For the notched shape the safe area starts at x = 120 and is 2520 - 120 - 90 = 2310 pixels
    // wide.
    screen.safeArea = {shape.left, 0, shape.width - shape.left - shape.right, static_cast<float>(shape.height)};
    Open([](SaveData& s) { s.PrivacyPolicy = true; });
    hw.Step();
    auto* orbit = g().MainCam->GetComponent<garage::CameraMove>();
    const engine::Camera& eye = *g().MainCam->GetComponent<engine::Camera>();
    // The orbit round the shown car, every 30 degrees, low and then high.
    auto everySide = [&](const char* where) {
      for (const bool high : {false, true}) {
        if (high) {  // a long drag down tips the camera to its highest tilt
          // Screen y grows upwards, so going from 0.8 to 0.1 of the height is a downward drag. It
          // begins in the middle of the width because a drag that begins on a button does not move
          // the camera.
          hw.input().TouchDown(0, {shape.width * 0.5f, shape.height * 0.8f});
          hw.Step();
          hw.input().TouchMove(0, {shape.width * 0.5f, shape.height * 0.1f});
          hw.Step();
          hw.input().TouchUp(0, {shape.width * 0.5f, shape.height * 0.1f});
          hw.StepSeconds(0.5);
          // Makes sure the drag really reached the upper limit, so the second pass is made at the
          // extreme. A failure here leaves only the lambda.
          ASSERT_NEAR(orbit->pitch(), orbit->rotationLimit.y, 0.01f);
        }
        // Twelve yaws at two tilts make 24 views for each call.
        for (int yaw = 0; yaw < 360; yaw += 30) {
          orbit->startRotation = static_cast<float>(yaw);
          orbit->Start();  // the orbit set round, as a start at that yaw would
          // The frame moves the camera to the new yaw and draws the widgets that are then
          // measured.
          hw.Step();
          engine::GameObject& car = *g().Vehciles[static_cast<size_t>(g().currentCar)].Vehicles;
          // Comparing with an empty list, not checking a size, makes a failure print the names and
          // shares of the widgets in the way.
          EXPECT_EQ(Covering(hw, OnScreen(car, eye), kSmallPart), std::vector<std::string>{})
              << where << ", car " << g().currentCar << ", yaw " << yaw << (high ? ", high" : ", low");
        }
      }
    };
    // The framing puts the orbited point where it says, left of the home's column.
    const engine::Vector3 pivot = eye.WorldToScreenPoint(orbit->target->transform().position());
    // framed() gives fractions of the screen from the bottom left, so multiplying by the size
    // gives pixels to compare with the projected pivot.
    const engine::Vector2 framed = g().MainCam->GetComponent<garage::ShowroomFraming>()->framed();
    EXPECT_NEAR(pivot.x, framed.x * shape.width, 1.0f);
    EXPECT_NEAR(pivot.y, framed.y * shape.height, 1.0f);
    EXPECT_LT(pivot.x, engine::testing::FindWidget(hw, "PlayBtn")->screenRect.x);
    everySide("the home");

    OpenGarage();
    // One Next for each car goes through the whole list and wraps, so car 0, the owned one, is on
    // show again for the offer and the close-up below.
    for (size_t i = 0; i < cars(); ++i) {
      everySide("the garage");
      g().Next();
      hw.StepSeconds(0.5);
    }
    // The paint offer up on the owned car; the car glides left of it.
    g().OpenPaintPanel();
    // Paint 3 is not owned on this new save, so the tap brings up the offer.
    g().ClickPaint(3);
    // The camera glides to the offer's framing, so measuring waits until it has arrived.
    hw.StepSeconds(1.0);
    ASSERT_TRUE(Shows("GetpaintPanel"));
    everySide("the paint offer");
    menu().genericMenuList->Back();
    hw.Step();

    g().OpenRimsPanel();
    hw.Step(2);
    ASSERT_TRUE(g().RimCam->activeInHierarchy());
    const engine::Camera& closeUp = *g().RimCam->GetComponent<engine::Camera>();
    engine::GameObject& car = *g().Vehciles[0].Vehicles;
    // No share is allowed here, so a widget that touches the car's box at all is reported. The
    // close-up is measured through the rim camera because the main one is off.
    EXPECT_EQ(Covering(hw, OnScreen(car, closeUp)), std::vector<std::string>{}) << "widgets over the car in the close-up";
    EXPECT_FALSE(Shows("CarInfo")) << "the name card waits for the picker to close";
    // A locked rim's offer covers part of the car, never the wheel it is about.
    g().ClickRims(3);
    hw.Step();
    engine::GameObject& wheel = *car.transform().Find("WheelFL")->gameObject();
    // The box is the front left wheel's alone, since the offer may lie over other parts of the
    // car.
    EXPECT_EQ(Covering(hw, OnScreen(wheel, closeUp)), std::vector<std::string>{}) << "widgets over the front wheel";
    menu().genericMenuList->Back();
    hw.Step();
    EXPECT_TRUE(Shows("CarInfo"));
  }
}

// The garage shows the menu's own coin box: the count keeps clear of its coin there too.
TEST_F(Garage, TheCoinCountStaysClearOfItsIconInTheGarage) {
  // Seven digits make a wide number, the hard case for the gap to the coin.
  Open([](SaveData& s) { s.PrivacyPolicy = true, s.UserCoins = 9999999; });
  OpenGarage();
  for (const ScreenShape& shape : kScreenShapes) {
    SCOPED_TRACE(shape.name);
    engine::ScreenState& screen = hw.world().screen();
    screen.width = shape.width;
    screen.height = shape.height;
    screen.safeAreaSet = shape.left + shape.right > 0;
    screen.safeArea = {shape.left, 0, shape.width - shape.left - shape.right, static_cast<float>(shape.height)};
    // The empty name stands for the garage itself, with nothing to tap. The second pass opens the
    // rims picker over it.
    for (const char* picker : {"", "RimsOpenBtn"}) {
      if (*picker) {
        ASSERT_TRUE(engine::testing::Tap(hw, picker));
      }
      hw.StepSeconds(1.5);  // the count up to the sum
      auto icon = engine::testing::FindWidget(hw, "CoinIcon");
      auto count = engine::testing::FindWidget(hw, "UserCash");
      ASSERT_TRUE(icon && count);
      EXPECT_EQ(count->text, "9999999");
      // The gap runs from the icon's right edge to the number's left edge and must be at least 8
      // pixels.
      EXPECT_GE(count->screenRect.x - (icon->screenRect.x + icon->screenRect.width), 8.0f) << "a gap between the coin and the number";
    }
    // Closes the rims picker, so the next shape starts from the garage as the first one did.
    ASSERT_TRUE(engine::testing::Tap(hw, "BackBtn"));
  }
}

TEST_F(Garage, TheSwatchesAndRimNamesFollowTheCarOnShow) {
  Open([](SaveData& s) { s.PrivacyPolicy = true; });
  OpenGarage();
  g().OpenPaintPanel();
  hw.Step();
  // Widget names count from 1 and the buttons from 0, so Paint1 is PaintBtn[0]. The loop stops
  // before index 8, the factory swatch, which has no lock.
  for (int i = 0; i < 8; ++i) {
    auto e = engine::testing::FindWidget(hw, "Paint" + std::to_string(i + 1));
    ASSERT_TRUE(e);
    EXPECT_TRUE(Child(g().PaintBtn[static_cast<size_t>(i)], 0)) << "locked on a new save";
  }
  EXPECT_FALSE(TextOf("CarName").empty());
  menu().genericMenuList->Back();
  g().OpenRimsPanel();
  hw.Step();
  EXPECT_EQ(engine::ui::ButtonLabel(*g().RimsBtn[0]->GetComponent<engine::Button>())->text, "SILVER");
  // Locks are read on child 1 here, where the paint buttons above use child 0.
  EXPECT_FALSE(Child(g().RimsBtn[0], 1)) << "the first rims come with the car";
  EXPECT_TRUE(Child(g().RimsBtn[2], 1));
}

}  // namespace

namespace {

// The car list ------------------------------------------------------------------------------------

TEST(GarageCars, TheListComesFromTheTemplatesAndTheSecondCarCostsAboutThreeLevels) {
  engine::testing::HeadlessWorld hw;
  const std::vector<garage::GarageCar> cars = garage::LoadGarageCars();
  ASSERT_EQ(cars.size(), 6u);
  for (size_t i = 0; i < cars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cars[i].path, "Cars/Car" + std::to_string(i + 1));
    EXPECT_FALSE(cars[i].name.empty());
    EXPECT_EQ(cars[i].UnlcokedRims.size(), static_cast<size_t>(cars[i].rimCount));
    EXPECT_EQ(cars[i].UnlockedPaints.size(), static_cast<size_t>(cars[i].paintCount));
    // The first car has no predecessor, and i - 1 would wrap round for an unsigned 0.
    if (i > 0) {
      EXPECT_GT(cars[i].price, cars[i - 1].price) << "dearer down the list";
    }
  }
  // A level pays 1100 to 1998 coins.
  EXPECT_GE(cars[1].price, 3 * 1100);
  // Together with the line above this gives a range of 3300 to 5994 coins: three levels at the
  // lowest pay and three at the highest.
  EXPECT_LE(cars[1].price, 3 * 1998);
}

TEST(GarageCars, TheCheckerRefusesMoreThanEightPaintsAndANegativePrice) {
  engine::testing::HeadlessWorld hw;
  std::ifstream in(engine::Resources::PathOf("Cars/Car1"));
  const nlohmann::ordered_json shipped = nlohmann::ordered_json::parse(in);
  struct Case {
    const char* name;
    std::function<void(nlohmann::ordered_json&)> edit;
    const char* says;
  } cases[] = {
      {"nine paints", [](nlohmann::ordered_json& j) { j["paints"].push_back({0.5, 0.5, 0.5}); }, "paints"},
      {"a negative price", [](nlohmann::ordered_json& j) { j["price"] = -1; }, "price"},
  };
  // The unedited template has to parse first. Otherwise a refusal below might have some other
  // cause than the edit.
  ASSERT_TRUE(scenes::cars::ParseCarTemplate(shipped, "Car1.json")) << "the shipped car reads";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh copy, so the ninth paint of the first is gone when the second sets
    // its price.
    nlohmann::ordered_json edited = shipped;
    // The first edit appends a single paint, so it makes nine only as long as the shipped car has
    // eight.
    c.edit(edited);
    auto parsed = scenes::cars::ParseCarTemplate(edited, "Car1.json");
    ASSERT_FALSE(parsed);
    // The message must name the offending field, which shows that the refusal is about the edit
    // and not something else.
    EXPECT_NE(parsed.error().find(c.says), std::string::npos) << parsed.error();
  }
}

}  // namespace
