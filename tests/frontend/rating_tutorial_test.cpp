// The level clock, the star pop-up and the tutorial: the clock's reading against game time and
// in a level's HUD through a pause; the pop-up opened by RATE US, its stars and store link, kept
// across loads; the tutorial reached from the mode panel and driven to its end.
#include <gtest/gtest.h>

#include "../scenarios/level_player.h"
#include "LayoutCheck.h"
#include "frontend/Frontend.h"
#include "platform/engine/physics/Physics.h"
#include "platform/engine/ui/UiKit.h"

namespace {

using levelscenario::LevelScenario;

// The clock ------------------------------------------------------------------------------------

TEST(Clock, ReadsMinutesSecondsAndHundredths) {
  // Minutes run on past 59 and past two digits, with no hours: 6061.07 seconds is 101 minutes, 1
  // second and 7 hundredths. 59.99 must not round up to a full minute. Neither value is exact in
  // binary, so the formatter may not lose a hundredth to that.
  struct Case {
    double seconds;
    const char* shown;
  } cases[] = {{0, "00 : 00 : 00"},    {75.5, "01 : 15 : 50"},      {59.99, "00 : 59 : 99"},
               {600.25, "10 : 00 : 25"}, {6000, "100 : 00 : 00"}, {6061.07, "101 : 01 : 07"}};
  for (const Case& c : cases) EXPECT_EQ(levelplay::FormatClock(c.seconds), c.shown) << c.seconds;
}

/// A clock on a label in a world of its own; frames of a quarter second, so game time adds up
/// exactly.
class TimerFixture : public ::testing::Test {
 protected:
  // A step of 0.25 is exact in binary, so sums of frames carry no rounding error and 302 frames
  // make precisely 75.5 seconds. The label is wired inside the scope, before the timer gets its
  // first frame.
  TimerFixture() {
    hw.clock().SetStep(0.25);
    engine::World::BuildScope scope(hw.world());
    engine::ui::Root root = engine::ui::CreateCanvas(hw.world(), {.name = "HUD"});
    label = engine::ui::CreateLabel(*root.safeArea, {.name = "TimerText", .text = "-"});
    timer = label->gameObject()->AddComponent<levelplay::Timer>();
    timer->timerLabel = label;
  }
  engine::testing::HeadlessWorld hw;
  // The world in hw owns the label and the timer; these are plain pointers into it. A test may
  // point label at another clock's text, as the one below does.
  engine::Text* label = nullptr;
  levelplay::Timer* timer = nullptr;
};

TEST_F(TimerFixture, CountsScaledTimeFromItsFirstFrameAndStandsStillInAPause) {
  // Twelve frames pass before the late clock exists. If it read the time since the engine's start,
  // it would already show three seconds on its first frame.
  hw.StepSeconds(3.0);  // the world ran before the clock's object came
  {
    engine::World::BuildScope scope(hw.world());
    engine::ui::Root root = engine::ui::CreateCanvas(hw.world(), {.name = "Late"});
    engine::Text* late = engine::ui::CreateLabel(*root.safeArea, {.name = "LateTimer", .text = "-"});
    late->gameObject()->AddComponent<levelplay::Timer>()->timerLabel = late;
    label = late;
  }
  // The first frame only sets the clock's starting point: it must read zero, not a quarter of a
  // second.
  hw.Step();
  EXPECT_EQ(label->text, "00 : 00 : 00") << "from its own first frame, not the engine's start";
  // The rows continue one clock and do not restart it. After 75.5 seconds of play and a pause of
  // 10 that adds nothing, 5924.5 more seconds bring the total to 6000, which reads as 100 minutes.
  struct Case {
    double play, pause;
    const char* shown;
  } cases[] = {{75.5, 0, "01 : 15 : 50"}, {0, 10, "01 : 15 : 50"}, {6000 - 75.5, 0, "100 : 00 : 00"}};
  for (const Case& c : cases) {
    if (c.play > 0) hw.StepSeconds(c.play);
    if (c.pause > 0) {
      // A time scale of 0 is the pause: frames still run but add no game time. It goes back to 1
      // before the next row, whose play would otherwise count for nothing.
      engine::Time::SetTimeScale(0);
      hw.StepSeconds(c.pause);
      engine::Time::SetTimeScale(1);
    }
    EXPECT_EQ(label->text, c.shown) << c.play << " played, " << c.pause << " paused";
  }
}

// The HUD and the pop-up, in the real scenes -----------------------------------------------------

class Screens : public LevelScenario {
 protected:
  /// The menu scene straight from the boot scene, the consent accepted by a tap.
  void OpenMenu() {
    scenes::RegisterAll(world, frontend::kMainMenuScene);
    world.LoadSceneNow(scenes::kBootScene);
    Step(3);
    ASSERT_EQ(engine::SceneManager::GetActiveSceneName(), frontend::kMainMenuScene);
    // The consent shows only when the save has not accepted it yet, so the tap depends on the
    // button being there and the helper works in both situations.
    if (Shows("AcceptBtn")) {
      ASSERT_TRUE(Tap("AcceptBtn"));
    }
    Step();
  }
  /// Opens the tutorial by name in a window of `shape` and drives it to its passed panel; with
  /// PARKING_WRITE_REPLAY_DIR set the touches are saved for the screenshots.
  void DriveTheTutorial(const layout::Shape& shape) {
    // The shape is applied before the boot scene loads, so the tutorial is built in its final
    // window and does not change size during the drive.
    layout::Apply(hw, shape, 0);
    scenes::RegisterAll(world, levelplay::kTutorialScene);
    world.LoadSceneNow(scenes::kBootScene);
    // The tutorial counts as up once its end marker has registered itself. Waiting for that comes
    // before the next line, which dereferences the marker.
    ASSERT_TRUE(WaitFor([&] { return levelplay::TutorailsEnd::instance.get() != nullptr; }, 1.0));
    // A copy of the position, so the target given to Drive() stays fixed and does not need the
    // marker to be looked up again.
    const engine::Vector3 end = levelplay::TutorailsEnd::instance->transform().position();
    // A player's pause before each tap leaves a replay room for a frame or two of lag.
    ASSERT_TRUE(WaitFor([&] { return Shows("EngineStartButton"); }, 7.0));
    StepSeconds(1.0);
    ASSERT_TRUE(StartEngine());
    StepSeconds(0.5);
    // The drive stops on the park button appearing, not on a distance, so it passes only if the
    // end marker itself noticed the car.
    ASSERT_TRUE(Drive([&] { return end; }, 10.0f, 40.0, [&] { return Shows("ParkBtn"); }));
    ASSERT_TRUE(Tap("ParkBtn"));
    Step();
    EXPECT_TRUE(Shows("TutorialPassedPanel"));
    EXPECT_TRUE(ShowsText("WELL PARKED!"));
    SaveRecording(fmt::format("tutorial-end-{}x{}", shape.width, shape.height), 60);
  }
  // Counts the stars whose image is the pop-up's filled sprite. It tells how many are filled, not
  // which ones, and it needs a live pop-up because Instance is used without a check.
  int FilledStars() {
    int n = 0;
    levelplay::PopUpPanels* p = levelplay::PopUpPanels::Instance.get();
    for (auto& s : p->Stars) n += s->GetComponent<engine::Image>()->sprite == p->FilledStars ? 1 : 0;
    return n;
  }
};

TEST_F(Screens, TheLevelClockRunsInTheHudAndStopsWhilePaused) {
  Open(0, 0);
  ASSERT_TRUE(Shows("TimerText"));
  const std::string early = TextOf("TimerText");
  StepSeconds(2.0);
  EXPECT_NE(TextOf("TimerText"), early);
  // Only minutes and seconds are compared. The frames that ran before the two seconds leave some
  // hundredths on the clock, and the first eight characters cut those off.
  EXPECT_EQ(TextOf("TimerText").substr(0, 8), "00 : 02 ") << TextOf("TimerText");
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(Tap("PauseButton"));
  Step(2);
  // Read after two paused frames, so that the pause has taken hold and the later comparison can
  // ask for exactly the same text, hundredths included.
  const std::string paused = TextOf("TimerText");
  StepSeconds(10.0);
  EXPECT_EQ(TextOf("TimerText"), paused) << "ten seconds of pause";
  ASSERT_TRUE(Tap("ResumeButton"));
  StepSeconds(1.0);
  EXPECT_NE(TextOf("TimerText"), paused);
}

TEST_F(Screens, RateUsOpensTheStarsThatFillAndLeadToTheStorePage) {
  OpenMenu();
  EXPECT_FALSE(Shows("Star1"));
  ASSERT_TRUE(Tap("RateUsBtn"));
  Step();
  ASSERT_TRUE(Shows("Star5"));
  std::vector<std::string>& opened = hw.services().openedUrls;
  // The expected link is built from the world's own bundle id setting with the same encoding, so
  // the test keeps working when the id changes.
  const std::string store = "https://play.google.com/store/apps/details?id=" +
                            levelplay::PercentEncode(world.settings().GetString("bundleId"));
  // The order matters, since the stars keep their state between rows. After 5, choosing 2 still
  // leaves five filled, because a choice fills stars but clears none. The store opens from 4
  // upwards, and 9 counts as such although there are only five stars.
  struct Case {
    int star;
    int filled;  // after the call
    bool opens;
  } cases[] = {{0, 0, false}, {3, 3, false}, {4, 4, true}, {5, 5, true}, {2, 5, false}, {9, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.star);
    opened.clear();
    // Only 1 to 5 have a star to tap. The values outside that range go straight to the method,
    // which must accept them without touching a star that does not exist.
    if (c.star >= 1 && c.star <= 5) {
      ASSERT_TRUE(Tap("Star" + std::to_string(c.star)));
    } else {
      levelplay::PopUpPanels::Instance->SelectStars(c.star);
    }
    EXPECT_EQ(FilledStars(), c.filled);
    if (c.opens) {
      EXPECT_EQ(opened, std::vector<std::string>{store});
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
  ASSERT_TRUE(Tap("RateLaterBtn"));
  Step();
  EXPECT_FALSE(Shows("Star1"));
  EXPECT_TRUE(Shows("PlayBtn"));
}

TEST_F(Screens, OneStarPopUpForTheWholeRun) {
  OpenMenu();
  engine::Ref<levelplay::PopUpPanels> first = levelplay::PopUpPanels::Instance;
  ASSERT_TRUE(first);
  // Two stars are below the four that open the store, so this only marks the pop-up. The count at
  // the end of the test then tells the kept pop-up from a fresh one.
  first->SelectStars(2);
  world.LoadSceneNow(frontend::kMainMenuScene);
  // Loading the menu again brings a second pop-up with it; the frames give that one time to remove
  // itself before the count is taken.
  Step(2);
  EXPECT_EQ(levelplay::PopUpPanels::Instance, first) << "the first pop-up stays";
  EXPECT_EQ(world.FindObjectsOfType<levelplay::PopUpPanels>().size(), 1u) << "the new one removed itself";
  ASSERT_TRUE(Tap("RateUsBtn"));
  Step();
  EXPECT_TRUE(Shows("Star1")) << "the menu opens the kept one";
  EXPECT_EQ(FilledStars(), 2) << "with the stars it had";
}

TEST_F(Screens, TheTutorialRatingButtonOpensTheStorePageAndNotesIt) {
  OpenMenu();
  levelplay::Tutorails* t = nullptr;
  {
    // The component is created by hand in the menu scene, with no tutorial level around it,
    // because the rating call needs only the two fields set below.
    engine::World::BuildScope scope(world);
    t = world.CreateGameObject("Tutorial")->AddComponent<levelplay::Tutorails>();
  }
  std::vector<std::string>& opened = hw.services().openedUrls;
  t->StorePage = "https://example.com/app";
  t->BundleId = "a b";
  t->RateUsBtn();
  // The link is the store page, then "?id=", then the encoded id, in which the space becomes %20.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/app?id=a%20b"});
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Rateus"), 1);
  opened.clear();
  t->StorePage = "file:///etc/passwd";
  t->RateUsBtn();
  EXPECT_TRUE(opened.empty()) << "only web addresses";
}

// The tutorial --------------------------------------------------------------------------------

TEST_F(Screens, TheTutorialFromTheModePanelEndsWithTheParkButtonForTheCarOnly) {
  OpenMenu();
  ASSERT_TRUE(Tap("PlayBtn"));
  // Waits for both conditions, since the loading panel may still lie over the mode panel when the
  // button is already there.
  ASSERT_TRUE(WaitFor([&] { return Shows("TutorialBtn") && !Shows("LoadingPanel"); }, 3.5));
  ASSERT_TRUE(Tap("TutorialBtn"));
  ASSERT_TRUE(WaitFor([&] { return engine::SceneManager::GetActiveSceneName() == levelplay::kTutorialScene; }, 6.0));
  // A separate wait, because the scene can be the active one before its end marker has registered
  // itself.
  ASSERT_TRUE(WaitFor([&] { return levelplay::TutorailsEnd::instance.get() != nullptr; }, 1.0));
  levelplay::TutorailsEnd& end = *levelplay::TutorailsEnd::instance;
  EXPECT_EQ(state::SaveData::Instance.CurrentLevel, 0) << "the saved level is left alone";
  // Emptied here so that the single link counted after the rating tap can only come from the
  // tutorial.
  hw.services().openedUrls.clear();

  // A cone pushed into the spot is not the car.
  engine::GameObject* obstacles = manager()->LevelObject->transform().Find("Obstacles")->gameObject();
  // Takes the first obstacle that has a rigid body, since only such a one can be moved through
  // physics. If there is none, the test stops at the assertion instead of passing without having
  // pushed anything.
  engine::Rigidbody* cone = nullptr;
  for (int i = 0; i < obstacles->transform().childCount() && !cone; ++i)
    cone = obstacles->transform().GetChild(i)->gameObject()->GetComponent<engine::Rigidbody>();
  ASSERT_TRUE(cone);
  cone->MovePosition(end.transform().position() + engine::Vector3(0, 0.4f, 0));
  // Half a second of frames lets physics bring the cone into the marker's area. Checking at once
  // would pass even if a cone did count.
  StepSeconds(0.5);
  EXPECT_FALSE(end.Parking);
  EXPECT_FALSE(Shows("ParkBtn")) << "a cone does not end the tutorial";

  // The car does: driven there with the wheel and the pedals.
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(Drive([&] { return end.transform().position(); }, 10.0f, 40.0, [&] { return Shows("ParkBtn"); }))
      << "the car reached the end";
  EXPECT_TRUE(end.Parking);
  // The count is taken just before the tap and compared afterwards, so earlier sounds do not
  // matter and the passing must play exactly one more.
  const int passedSounds = Played("level_complete");
  ASSERT_TRUE(Tap("ParkBtn"));
  Step();
  EXPECT_TRUE(Shows("TutorialPassedPanel"));
  EXPECT_FALSE(Shows("PauseButton"));
  EXPECT_EQ(Played("level_complete"), passedSounds + 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Levelt"), 1);
  ASSERT_TRUE(Tap("TutorialRateButton"));
  ASSERT_EQ(hw.services().openedUrls.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix. The encoded id after it is left open.
  EXPECT_EQ(hw.services().openedUrls[0].rfind(world.settings().GetString("storePage") + "?id=", 0), 0u)
      << hw.services().openedUrls[0];
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Rateus"), 1);
  ASSERT_TRUE(Tap("TutorialMenuButton"));
  ASSERT_TRUE(WaitFor([&] { return engine::SceneManager::GetActiveSceneName() == frontend::kMainMenuScene; }, 3.0));
}

TEST_F(Screens, TheTutorialOpenedByNameIsDrivenToItsEndAt16By9) { DriveTheTutorial(layout::kShapes[0]); }
TEST_F(Screens, TheTutorialOpenedByNameIsDrivenToItsEndAt21By9WithANotch) { DriveTheTutorial(layout::kShapes[2]); }

// Layout of the screens outside the menu ----------------------------------------------------------

TEST_F(Screens, TheSplashAndLoadingScreensFitEveryShape) {
  // Registered without a start scene, because the loop loads each scene directly by name and does
  // not go through the boot scene.
  scenes::RegisterAll(world);
  for (const char* scene : {frontend::kSplashScene, frontend::kLoadingScene}) {
    for (const layout::Shape& shape : layout::kShapes) {
      SCOPED_TRACE(testing::Message() << scene << " at " << shape.name);
      layout::Apply(hw, shape, 1);
      world.LoadSceneNow(scene);
      Step(2);
      // Makes sure the two frames have not led on to another scene, whose layout would then be
      // measured under the wrong name.
      ASSERT_EQ(engine::SceneManager::GetActiveSceneName(), scene);
      layout::ExpectFits(hw, shape, 0);
    }
  }
}

TEST_F(Screens, EveryLevelScreenFitsEveryShape) {
  Open(0, 0);
  // The screens run in order on one level. The engine started for "driving" stays on for those
  // after it, and "complete" must come last because it turns the HUD canvas off and its hide()
  // does not bring it back.
  struct Screen {
    const char* name;
    std::function<void()> show, hide;
  } screens[] = {
      {"preview", [] {}, [] {}},
      {"driving", [&] { ASSERT_TRUE(StartEngine()); }, [] {}},
      {"paused", [&] { handler()->PauseGame(); }, [&] { handler()->ResumeGame(); }},
      {"failed", [&] { handler()->LevelFailedPanel->SetActive(true); }, [&] { handler()->LevelFailedPanel->SetActive(false); }},
      {"skip", [&] { handler()->SkipLevelPanel->SetActive(true); }, [&] { handler()->SkipLevelPanel->SetActive(false); }},
      {"complete", [&] { handler()->Canvas->SetActive(false); handler()->LevelCompletePanel->SetActive(true); }, [] {}},
  };
  for (const Screen& s : screens) {
    s.show();
    for (const layout::Shape& shape : layout::kShapes) {
      SCOPED_TRACE(testing::Message() << s.name << " at " << shape.name);
      layout::ExpectFits(hw, shape);
    }
    s.hide();
  }
}

TEST_F(Screens, TheTutorialCannotBeSkippedIntoTheSavedMode) {
  scenes::RegisterAll(world, levelplay::kTutorialScene);
  world.LoadSceneNow(scenes::kBootScene);
  // The engine is started before the pause so that the test goes through the same state as a
  // player who pauses while driving.
  ASSERT_TRUE(StartEngine());
  ASSERT_TRUE(Tap("PauseButton"));
  Step(2);
  EXPECT_TRUE(Shows("MenuButton"));
  EXPECT_FALSE(Shows("SkipButton")) << "a skip would unlock and save the next starter level";
  ASSERT_TRUE(Tap("ResumeButton"));
  // The failure is called directly, so the failed panel can be checked without having to crash the
  // car.
  handler()->LevelFailed();
  Step(2);
  EXPECT_TRUE(Shows("FailedMenuButton"));
  EXPECT_FALSE(Shows("FailedSkipButton"));
  for (const layout::Shape& shape : layout::kShapes) {
    SCOPED_TRACE(testing::Message() << "failed panel at " << shape.name);
    layout::ExpectFits(hw, shape);
  }
}

TEST_F(Screens, TheTutorialsEndFitsEveryShape) {
  scenes::RegisterAll(world, levelplay::kTutorialScene);
  world.LoadSceneNow(scenes::kBootScene);
  ASSERT_TRUE(WaitFor([&] { return levelplay::TutorailsEnd::instance.get() != nullptr; }, 1.0));
  driving::Getter& g = *driving::Getter::instance;
  // The park button is switched on by hand, since only its layout matters here; the drive that
  // earns it is covered by the tests above.
  g.ParkBtn->SetActive(true);
  for (const layout::Shape& shape : layout::kShapes) {
    SCOPED_TRACE(testing::Message() << "park button at " << shape.name);
    layout::ExpectFits(hw, shape);
  }
  levelplay::TutorailsEnd::instance->tutorailEndB();
  // The button was switched on by this test, so the test also takes it away, and the passed panel
  // is measured without it.
  g.ParkBtn->SetActive(false);
  for (const layout::Shape& shape : layout::kShapes) {
    SCOPED_TRACE(testing::Message() << "passed panel at " << shape.name);
    layout::ExpectFits(hw, shape);
  }
}

}  // namespace
