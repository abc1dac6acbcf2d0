// What the autoplay reads and judges: the interface tree it taps by, the data directory as the
// game reads it (a changed file is not believed), which level a player takes next, and the end
// checks that catch a run whose coins, counters or analytics log went wrong.
#include <gtest/gtest.h>

#include <fstream>

#include "autoplay/Autoplay.h"
#include "frontend/Frontend.h"
#include "levelplay/LevelPlay.h"
#include "monetisation/AdsManager.h"
#include "monetisation/AnalyticsEvents.h"
#include "platform/ads/SimulatedAdNetwork.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "platform/engine/ui/UiTesting.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

using autoplay::PlayedLevel;
using autoplay::SavedState;
using monetisation::AnalyticsEvents::ModeLevelCompleted;
using monetisation::AnalyticsEvents::ModeLevelStarted;

// A mode is matched by its whole lower-case name and comes back as a list of mode indices.
// "carrer", the spelling the save field CarrerModeLevelUnlocked uses, is not accepted here, nor is
// a comma list or an empty string; these give a result that tests false instead of an empty list.
TEST(AutoplayModes, NamesAndAll) {
  EXPECT_EQ(autoplay::ParseModes("all"), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(autoplay::ParseModes("starter"), (std::vector<int>{0}));
  EXPECT_EQ(autoplay::ParseModes("arcade"), (std::vector<int>{1}));
  EXPECT_EQ(autoplay::ParseModes("career"), (std::vector<int>{2}));
  for (const char* bad : {"", "Starter", "carrer", "all,starter"}) EXPECT_FALSE(autoplay::ParseModes(bad)) << bad;
}

TEST(AutoplayUiTree, FindsTheMenuButtonsByNameAndFolderAndTapsLandOnThem) {
  engine::testing::HeadlessWorld hw;
  scenes::RegisterAll(hw.world());
  hw.world().LoadSceneNow(frontend::kMainMenuScene);
  // The tree below is a snapshot, so the scene is stepped before it is read.
  hw.Step(2);
  autoplay::UiTree tree = autoplay::ReadUiTree(hw.world());
  EXPECT_GT(tree.windowWidth, 0);
  const autoplay::UiWidget* accept = tree.Find("AcceptBtn");
  ASSERT_TRUE(accept);
  EXPECT_TRUE(accept->Tappable());
  const autoplay::UiWidget* play = tree.Find("PlayBtn");
  ASSERT_TRUE(play);
  EXPECT_TRUE(play->covered) << "the consent panel lies over the menu";
  EXPECT_FALSE(play->Tappable());
  // PlayBtn exists in the tree but not under GDPRPanel, so this search must fail where the one
  // without a folder succeeded. The same folder with AcceptBtn finds its button.
  EXPECT_FALSE(tree.Find("PlayBtn", "GDPRPanel")) << "a folder narrows the search";
  EXPECT_TRUE(tree.Find("AcceptBtn", "GDPRPanel"));

  // The touch point is the centre in input coordinates (from the bottom): a tap there accepts.
  engine::testing::TapAt(hw, tree.TouchPoint(*accept));
  hw.Step();
  // The first tree still describes the panel from before the tap, so it has to be read again. The
  // accept and play pointers came from the old tree and must not be used past this assignment.
  tree = autoplay::ReadUiTree(hw.world());
  EXPECT_FALSE(tree.Find("GDPRPanel"));
  ASSERT_TRUE(tree.Find("PlayBtn"));
  EXPECT_TRUE(tree.Find("PlayBtn")->Tappable());
}

// A video that skips a level pays before the player closes it, so it can still be up when the
// next level starts. The autoplay closes it first; the autopilot then parks the level.
TEST(AutoplayLevel, AVideoStillUpOverALevelsStartIsClosedBeforeTheDrive) {
  engine::testing::HeadlessWorld hw;
  hw.services().memoryMB = 4096;
  ads::NetworkConfig net;
  // A full fill rate and no load errors take chance out of the ad request. The latency and the 2
  // second video are short enough for the fixed waits below: 12 seconds to load it, then 4 seconds
  // to show it and have it pay.
  net.fillRate = 1.0;
  net.loadErrorRate = 0.0;
  net.latencySeconds = 0.2;
  net.rewardedSeconds = 2.0;
  ads::SimulatedAdNetwork::Install(hw.world(), net);
  state::SaveLoadManager::LoadGame();
  // Consent is written to the save before the boot scene loads, so the run starts as that of a
  // player who has already accepted. The save is loaded first so that only this flag differs in
  // what is written back.
  state::SaveData::Instance.PrivacyPolicy = true;
  state::SaveLoadManager::SaveGame();
  scenes::RegisterAll(hw.world());
  hw.world().LoadSceneNow(scenes::kBootScene);
  hw.world().LoadSceneNow("StarterMode");
  hw.StepSeconds(12.0);  // the ad service's start-up loads the video
  ASSERT_TRUE(monetisation::AdsManager::Instance && monetisation::AdsManager::Instance->IsRewardedAvailable());
  monetisation::AdsManager::Instance->ShowRewardedAd();
  hw.StepSeconds(4.0);  // shown and paid, not closed
  ASSERT_TRUE(engine::testing::FindWidget(hw, "AdFullScreen"));
  hw.world().LoadSceneNow("StarterMode");  // the next level, under the video

  autoplay::AutoplayInput::Settings settings;
  settings.modes = {0};
  // The autoplay takes over the world's present input backend and is then installed in its place.
  // The order matters: the old backend must be taken out before the new one is set.
  auto hands = std::make_unique<autoplay::AutoplayInput>(settings, hw.world().TakeInputBackend());
  // The reference is taken while the pointer is still held here. Moving the unique_ptr hands
  // ownership to the world but leaves the object where it is, so play stays valid for reading the
  // steps afterwards.
  autoplay::AutoplayInput& play = *hands;
  hw.world().SetInputBackend(std::move(hands));
  play.Bind(hw.world());
  ::testing::internal::CaptureStdout();
  // At most 5400 steps, 90 seconds at 60 steps a second. The loop ends early at the first drive
  // step, which carries the drive's result and so tells that the level is over.
  for (int i = 0; i < 60 * 90; ++i) {
    hw.Step();
    const auto& steps = play.steps();
    if (std::any_of(steps.begin(), steps.end(), [](const autoplay::Step& s) { return s.action == "drive"; })) break;
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  std::vector<std::string> actions;
  for (const autoplay::Step& s : play.steps()) actions.push_back(s.action);
  // If no ad was closed this is end(), which is not before drive, so the comparison below also
  // fails when the close is absent altogether.
  const auto close = std::find(actions.begin(), actions.end(), "close ad");
  const auto drive = std::find(actions.begin(), actions.end(), "drive");
  ASSERT_NE(drive, actions.end()) << printed;
  EXPECT_LT(close, drive) << printed;
  // actions was filled one for one from the steps, so an offset in it is also the index of the
  // step whose detail is wanted.
  EXPECT_NE(play.steps()[static_cast<size_t>(drive - actions.begin())].detail.find("\"result\":\"complete\""), std::string::npos)
      << printed;
}

class AutoplaySaved : public ::testing::Test {
 protected:
  // Writes through the game's own save manager, so the file carries a digest that holds. Loading
  // first means the fields not set here keep what the game would give them.
  void Save(int coins, int starter, int arcade, int career) {
    state::SaveLoadManager::LoadGame();
    state::SaveData& s = state::SaveData::Instance;
    s.UserCoins = coins;
    s.StarterModeLevelUnlocked = starter;
    s.ArcadeModeLevelUnlocked = arcade;
    s.CarrerModeLevelUnlocked = career;
    state::SaveLoadManager::SaveGame();
  }
  // Appends one JSON object a line, so repeated calls build up a single log in the order they were
  // made.
  void Log(const std::vector<std::string>& events) {
    std::ofstream out(hw.dataDir() / "analytics.jsonl", std::ios::app);
    for (const std::string& e : events) out << R"({"event":")" << e << R"(","session":"s","time":1})" << "\n";
  }
  engine::testing::HeadlessWorld hw;
};

TEST_F(AutoplaySaved, ReadsTheFileAsTheGameDoesAndDoesNotBelieveAChangedOne) {
  EXPECT_FALSE(autoplay::ReadSavedState(hw.dataDir()).exists);
  Save(1234, 5, 3, 1);
  SavedState s = autoplay::ReadSavedState(hw.dataDir());
  ASSERT_TRUE(s.usable) << s.problem;
  EXPECT_EQ(s.coins, 1234);
  EXPECT_EQ(s.unlocked[0], 5);
  EXPECT_EQ(s.unlocked[1], 3);
  EXPECT_EQ(s.unlocked[2], 1);

  // Coins edited by hand: the digest no longer holds, so the next load starts a new game.
  const std::filesystem::path file = hw.dataDir() / "SaveFile.json";
  std::string text = *engine::Files::ReadAll(file, 1 << 20);
  // The replacement has the same length and is still a number, so the file remains well-formed
  // JSON and only the digest can give the change away.
  text.replace(text.find("1234"), 4, "9999");
  ASSERT_TRUE(engine::Files::WriteAtomic(file, text));
  s = autoplay::ReadSavedState(hw.dataDir());
  EXPECT_TRUE(s.exists);
  EXPECT_FALSE(s.usable);
  EXPECT_NE(s.problem.find("digest"), std::string::npos);
}

TEST_F(AutoplaySaved, AnalyticsLinesInOrderAndATornLastLineIsLeftOut) {
  Log({"ConcentAccepted", ModeLevelStarted(0, 0)});
  {
    // The inner block closes the stream, so the fragment has reached the file before it is read
    // back. It ends inside a string and has no newline, as an interrupted append would leave it.
    std::ofstream out(hw.dataDir() / "analytics.jsonl", std::ios::app);
    out << R"({"event":"Mode0 Le)";  // a write cut short
  }
  SavedState s = autoplay::ReadSavedState(hw.dataDir());
  EXPECT_EQ(s.events, (std::vector<std::string>{"ConcentAccepted", "Mode0 Level0 Started"}));
}

TEST_F(AutoplaySaved, TheNextLevelIsTheOneTheCounterOpenedUntilTheLastIsCompleted) {
  // Levels count from 0, so starter's last is 19. The counter stops there whether or not that
  // level has been completed; only the logged completion tells the two apart, hence 19 gives
  // either 19 or nothing. Counters out of range are clamped: 25 gives 19 and -3 gives 0.
  struct Case {
    int counter;
    bool lastCompleted;
    std::optional<int> next;
  } cases[] = {{0, false, 0}, {7, false, 7}, {19, false, 19}, {19, true, std::nullopt}, {25, false, 19}, {-3, false, 0}};
  for (const Case& c : cases) {
    SavedState s;
    s.unlocked[0] = c.counter;
    if (c.lastCompleted) s.events.push_back(ModeLevelCompleted(0, 19));
    EXPECT_EQ(s.NextLevel(0), c.next) << "counter " << c.counter;
  }
  SavedState career;
  career.unlocked[2] = 9;
  career.events.push_back(ModeLevelCompleted(2, 9));
  EXPECT_FALSE(career.NextLevel(2)) << "career ends at its tenth level";
  // The counter stays at 9 and only the event's mode changes, so the level becomes playable again.
  career.events.back() = ModeLevelCompleted(0, 9);
  EXPECT_EQ(career.NextLevel(2), 9) << "another mode's tenth level is not career's";
}

// A finished starter run as it should end, and the faults the checks must each catch.
TEST(AutoplayEndChecks, CatchCountersCoinsAndTheAnalyticsLog) {
  SavedState start;
  start.usable = true;
  start.coins = 500;
  start.events = {"ConcentAccepted"};
  std::vector<PlayedLevel> played = {{0, 18, 1300}, {0, 19, 2800}};
  SavedState good = start;
  // Start plus both rewards less the purchase: 500 + 1300 + 2800 - 1000 = 3600.
  good.coins = 500 + 1300 + 2800 - 1000;
  good.unlocked[0] = 19;
  // Each level adds three events after the consent, seven in all. The faults below index into this
  // layout, so a change here must be carried over to them. The plain LevelStarted in between shows
  // that other events may stand between a start and its completion.
  for (const PlayedLevel& p : played) {
    good.events.push_back(ModeLevelStarted(p.mode, p.level));
    good.events.push_back("LevelStarted");
    good.events.push_back(ModeLevelCompleted(p.mode, p.level));
  }
  // Car 2 bought with paint 3 (the 1000 coins) and rim 2, worn from then on.
  const autoplay::Purchase bought{1, 3, 2, 1000};
  for (PlayedLevel& p : played) {
    p.car = 1;
    p.paint = 3;
    p.rim = 2;
  }
  good.car = 1;
  // Car and paint are indices from 0 while rims are numbered from 1: car 1 is reported as car 2
  // and paint 3 as paint 4, but rim 2 is reported as rim 2 and its ownership is at rims[1].
  good.cars = {{true, 1, 8, {true, false}, {}}, {true, 2, 3, {true, true}, {false, false, false, true}}};
  // The unspoilt state must give no problems at all, otherwise a fault below could pass on a
  // message it did not cause.
  EXPECT_EQ(autoplay::EndChecks(start, good, {0}, played, bought), std::vector<std::string>{});

  // Each entry spoils one thing in a copy of the good state and names a piece of text that some
  // reported problem must contain. The swap puts level 19's completion ahead of its start, and the
  // rotation moves its three events ahead of level 18's; nothing is removed in either, so only a
  // check that follows the order can notice.
  struct Fault {
    const char* what;
    std::function<void(SavedState&)> make;
    const char* expected;
  } faults[] = {
      {"a counter short of its cap", [](SavedState& s) { s.unlocked[0] = 18; }, "StarterModeLevelUnlocked is 18, not 19"},
      {"coins lost", [](SavedState& s) { s.coins -= 1; }, "coins"},
      {"no completion logged", [](SavedState& s) { s.events.pop_back(); }, "lacks"},
      {"a completion logged twice", [](SavedState& s) { s.events.push_back(ModeLevelCompleted(0, 19)); }, "2 times"},
      {"completed before started",
       [](SavedState& s) { std::swap(s.events[s.events.size() - 1], s.events[s.events.size() - 3]); }, "lacks"},
      {"the levels out of order", [](SavedState& s) { std::rotate(s.events.begin() + 1, s.events.begin() + 4, s.events.end()); },
       "lacks"},
      {"consent twice", [](SavedState& s) { s.events.push_back("ConcentAccepted"); }, "ConcentAccepted"},
      {"the bought car not owned", [](SavedState& s) { s.cars[1].owned = false; }, "car 2 was bought"},
      {"the bought paint not owned", [](SavedState& s) { s.cars[1].paints[3] = false; }, "paint 4 of car 2"},
      {"the rim's video paid nothing", [](SavedState& s) { s.cars[1].rims[1] = false; }, "rim 2 of car 2"},
      {"the old car chosen again", [](SavedState& s) { s.car = 0; }, "not the bought car"},
      {"the bought paint not worn", [](SavedState& s) { s.cars[1].paint = 8; }, "not the bought car"},
      {"a file that does not read", [](SavedState& s) {
         s.exists = true;
         s.usable = false;
         s.problem = "its digest does not hold";
       }, "digest"},
  };
  for (const Fault& f : faults) {
    SavedState bad = good;
    f.make(bad);
    std::vector<std::string> problems = autoplay::EndChecks(start, bad, {0}, played, bought);
    // One fault may raise several problems, so the expected text need only be in one of them.
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [&](const std::string& p) { return p.find(f.expected) != std::string::npos; }))
        << f.what << ": " << ::testing::PrintToString(problems);
  }
  // The mode's last level never completed (it was skipped): the counter is at its cap all the same.
  SavedState skipped = good;
  // Drops the three events of level 19. With its 2800 coins gone too and only the first level
  // passed as played, the sum still holds (500 + 1300 - 1000 = 800), which leaves the absent
  // completion as the single problem.
  skipped.events.erase(skipped.events.end() - 3, skipped.events.end());
  skipped.coins -= 2800;
  std::vector<std::string> problems = autoplay::EndChecks(start, skipped, {0}, {played[0]}, bought);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("starter level 20 was never completed"), std::string::npos) << problems[0];

  // The last level driven with the old car, though the save chose the new one.
  std::vector<PlayedLevel> oldCar = played;
  // Only the record of the drive changes, not the save, so the one problem must come from
  // comparing the car driven with the car bought.
  oldCar.back().car = 0;
  problems = autoplay::EndChecks(start, good, {0}, oldCar, bought);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("starter level 20 was driven with car 1"), std::string::npos) << problems[0];
}

}  // namespace
