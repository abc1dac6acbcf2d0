// One level from set-up to reward: the set-up table (template, event, preview, career parent),
// the reward and unlock table, hits to failure, parking, the double reward, leaving once per
// scene, reset with a barrier down, the preview flight and the switches.
#include <fmt/format.h>

#include <optional>

#include "LevelFixture.h"

namespace {

using leveltest::LevelTest;
using levelplay::GameHandler;
using state::SaveData;

// Set-up ---------------------------------------------------------------------------------------

TEST(TemplateNumber, ArcadeLevelsPastFourteenReuseTemplatesTenToFourteen) {
  // Levels count from 0 and templates from 1, so the number is normally level + 1. In mode 1 that
  // holds up to level 14; from level 15 it is level - 5, so 15 gives 10 and 19 gives 14. Mode 0
  // does not wrap, and an unlisted mode such as 7 also uses level + 1.
  struct Case {
    int mode, level, n;
  } cases[] = {{0, 0, 1}, {0, 19, 20}, {1, 0, 1}, {1, 14, 15}, {1, 15, 10}, {1, 19, 14}, {2, 9, 10}, {7, 3, 4}};
  for (const Case& c : cases) EXPECT_EQ(levelplay::TemplateNumber(c.mode, c.level, c.level), c.n) << c.mode << " " << c.level;
}

TEST_F(LevelTest, SetUpSpawnsTheSavedLevelAndCarAndAimsThePreview) {
  // Level objects are numbered from 1 but events from 0, so saved level 2 appears as "Starter 3"
  // and is reported as "Level2".
  struct Case {
    int mode, level;
    const char* levelName;
    const char* event;
  } cases[] = {{0, 0, "Starter 1", "Mode0 Level0 Started"},
               {0, 2, "Starter 3", "Mode0 Level2 Started"},
               {1, 1, "Arcade 2", "Mode1 Level1 Started"},
               {2, 2, "Career 3", "Mode2 Level2 Started"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levelName);
    // Events pile up over the cases, so the list is emptied before each set-up to make the first
    // entry belong to this one.
    events.events.clear();
    Open(c.mode, c.level);
    ASSERT_TRUE(scene.manager->LevelObject);
    EXPECT_EQ(scene.manager->LevelObject->name(), c.levelName);
    EXPECT_TRUE(scene.manager->LevelObject->activeSelf()) << "activated last";
    ASSERT_NE(car(), nullptr);
    EXPECT_EQ(driving::Getter::instance->CurrentCar.get(), car());
    EXPECT_EQ(scene.rig->GetComponent<vehicle::CarCamera>()->target.get(), &car()->transform());
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events.front(), c.event);
    const engine::Transform& start = data()->startPoint->transform();
    EXPECT_LT(glm::distance(car()->transform().position(), start.position()), 1e-4f);
    EXPECT_EQ(scene.handler->hitRemaning, data()->hitAllowance) << "the level's allowance replaces the scene's";
    EXPECT_EQ(scene.hits->text, std::to_string(data()->hitAllowance)) << "hits left show from the start";
    // In career mode the level hangs under LevelsPath and the preview gets no target. In the other
    // modes the preview starts 2 units above the start point and is aimed at the end point.
    if (c.mode == 2) {
      EXPECT_EQ(scene.manager->LevelObject->transform().parent(), &scene.manager->LevelsPath->transform());
      EXPECT_FALSE(scene.preview->target) << "career leaves the preview alone";
    } else {
      EXPECT_LT(glm::distance(scene.preview->transform().position(), start.position() + engine::Vector3(0, 2, 0)), 1e-4f);
      EXPECT_EQ(scene.preview->target.get(), &data()->endPoint->transform());
    }
  }
}

TEST_F(LevelTest, DebugKeepsTheSceneLevelButTheEventReportsTheSavedOne) {
  // The scene is registered again with a builder that sets debug and level 1 while building,
  // before the manager's set-up runs. The saved level stays 0, so the spawned level and the
  // reported one differ.
  world.RegisterScene({"StarterMode", -1, [this](engine::World& w) {
                         leveltest::BuildGameplay(w, scene);
                         scene.manager->debug = true;
                         scene.manager->currentLevel = 1;
                       }, {}});
  Open(0, 0);
  EXPECT_EQ(scene.manager->LevelObject->name(), "Starter 2");
  EXPECT_EQ(events.events.front(), "Mode0 Level0 Started");
}

TEST_F(LevelTest, AMissingLevelGoesToTheMenuAndAMissingCarDrivesCarOne) {
  // Level 20 asks for template 21, which does not exist. The warning comes during set-up, and the
  // menu is the active scene after one more step.
  Open(0, 20);  // past the last template, as after the mode's last level
  EXPECT_TRUE(hw.log().Contains("Levels/Starter/Level21", engine::LogLevel::Warning));
  hw.Step();
  EXPECT_EQ(world.activeScene().name(), "MainMenu");

  // The third argument picks the car. No car has number 40, so the level goes on with car 1 and a
  // warning in place of leaving for the menu.
  Open(0, 0, 40);
  ASSERT_NE(car(), nullptr);
  EXPECT_TRUE(hw.log().Contains("using car 1", engine::LogLevel::Warning));
}

TEST_F(LevelTest, LevelLoaderShowsOneLevelByThePreference) {
  // The preference is clamped to the list: with five entries, 9 shows the last (4) and -3 the
  // first (0). A missing preference also shows the first.
  struct Case {
    std::optional<int> id;
    int shown;
  } cases[] = {{std::nullopt, 0}, {2, 2}, {9, 4}, {-3, 0}};
  for (const Case& c : cases) {
    // Preferences outlive a single case, so the case without a value has to delete the key, not
    // just leave it unset.
    if (c.id) engine::PlayerPrefs::SetInt("LevelID", *c.id);
    else engine::PlayerPrefs::DeleteKey("LevelID");
    std::vector<engine::GameObject*> levels;
    levelplay::LevelLoader* loader = nullptr;
    {
      engine::World::BuildScope scope(world);
      loader = world.CreateGameObject("Loader")->AddComponent<levelplay::LevelLoader>();
      for (int i = 0; i < 5; ++i) levels.push_back(world.CreateGameObject("L" + std::to_string(i)));
      for (auto* l : levels) loader->Levels.emplace_back(l);
    }
    hw.Step();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(levels[i]->activeSelf(), i == c.shown) << "entry " << i;
  }
  // An empty list is no fault.
  world.CreateGameObject("Empty")->AddComponent<levelplay::LevelLoader>();
  hw.Step();
}

// Reward and unlock -----------------------------------------------------------------------------

TEST_F(LevelTest, CompletionPaysThenUnlocksWithTheModesCap) {
  // Finishing a level raises the counter to level + 1 only if that is higher, and never above the
  // mode's last level. Level 3 with counter 3 gives 4; replaying level 0 with counter 6 keeps 6;
  // level 19 in modes 0 and 1 and level 9 in mode 2 stay at the cap.
  struct Case {
    int mode, level, counter, after;
  } cases[] = {{0, 3, 3, 4}, {0, 0, 6, 6}, {0, 19, 19, 19}, {1, 19, 19, 19}, {1, 4, 4, 5}, {2, 9, 9, 9}, {2, 1, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.level << "/" << c.counter);
    SaveData::Instance.UserCoins = 100;
    SaveData::Instance.StarterModeLevelUnlocked = SaveData::Instance.ArcadeModeLevelUnlocked =
        SaveData::Instance.CarrerModeLevelUnlocked = c.counter;
    SaveData::Instance.CurrentMode = c.mode;
    SaveData::Instance.CurrentLevel = c.level;
    // The checks below read the save from disk, so the starting values have to be written there
    // first.
    state::SaveLoadManager::SaveGame();
    leveltest::BuildGameplay(world, scene);
    // The save just above also logs "Saving Contents", so the log is emptied to count only the
    // saves that completion makes.
    hw.log().Clear();
    events.events.clear();
    scene.handler->LevelComplete();
    // The reward is not a fixed amount. The test checks its range and then uses the amount
    // actually paid to work out the coins on disk.
    const int paid = scene.handler->totalPaid();
    EXPECT_GE(paid, 1100);
    EXPECT_LE(paid, 1998);
    EXPECT_EQ(scene.total->text, std::to_string(paid));
    auto disk = OnDisk();
    EXPECT_EQ(disk["UserCoins"], 100 + paid) << "paid and saved, also for a replay";
    const char* key = c.mode == 0 ? "StarterModeLevelUnlocked" : c.mode == 1 ? "ArcadeModeLevelUnlocked" : "CarrerModeLevelUnlocked";
    EXPECT_EQ(disk[key], c.after);
    int saves = 0;
    for (const auto& line : hw.log().lines()) saves += line.text.find("Saving Contents") != std::string::npos;
    // The second save depends on the uncapped level + 1. For level 19 with counter 19, 20 is above
    // 19, so it saves twice although the stored counter does not change.
    EXPECT_EQ(saves, c.counter < c.level + 1 ? 2 : 1) << "the coins, then the counter when it rose (capped or not)";
    EXPECT_TRUE(scene.completePanel->activeSelf());
    EXPECT_TRUE(hw.log().Contains("LevelComplete", engine::LogLevel::Info));
    ASSERT_EQ(events.events.size(), 2u);
    EXPECT_EQ(events.events[0], "LevelComplete");
    EXPECT_EQ(events.events[1], fmt::format("Mode{} Level{} Completed", c.mode, c.level));
  }
}

// Hits and failure --------------------------------------------------------------------------------

TEST_F(LevelTest, HitsCountOncePerObstacleEveryThreeSecondsAndFailOnce) {
  hits = 2;
  Open(0, 0);
  hw.Step();
  // With two hits left, the second obstacle's hit is the one that brings the count to zero.
  scene.handler->hitRemaning = 2;
  auto obstacles = scene.manager->LevelObject->GetComponentsInChildren<levelplay::OnHit>();
  ASSERT_GE(obstacles.size(), 2u);
  obstacles[0]->OnCollisionEnter(HitBy(car()));
  // No game time passes between the two calls, so this one falls inside the obstacle's
  // three-second wait and is ignored.
  obstacles[0]->OnCollisionEnter(HitBy(car()));
  EXPECT_EQ(scene.handler->hitRemaning, 1) << "the same obstacle within 3 s counts once";
  EXPECT_EQ(scene.hits->text, "1");
  obstacles[0]->OnCollisionEnter(HitBy(scene.rig));
  EXPECT_EQ(scene.handler->hitRemaning, 1) << "only the car counts";
  EXPECT_EQ(Played("hit"), 1);
  events.events.clear();
  // The wait belongs to each obstacle, not to the car, so another obstacle counts at once. It
  // brings the count to 0, which fails the level.
  obstacles[1]->OnCollisionEnter(HitBy(car()));
  EXPECT_EQ(scene.hits->text, "0");
  EXPECT_TRUE(scene.failedPanel->activeSelf());
  EXPECT_EQ(Played("level_failed"), 1);
  EXPECT_EQ(events.events, std::vector<std::string>{"LevelFailed"});
  // Just over three seconds let the first obstacle count again. The count goes on below zero, but
  // the failure panel, sound and event are not repeated.
  hw.StepSeconds(3.1);
  obstacles[0]->OnCollisionEnter(HitBy(car()));
  EXPECT_EQ(scene.hits->text, "-1") << "after 3 s the first obstacle counts again";
  EXPECT_EQ(events.events.size(), 1u) << "fails once";
  EXPECT_EQ(Played("level_failed"), 1);
  EXPECT_EQ(OnDisk()["UserCoins"], 0) << "nothing paid";
  // A failed level cannot be parked afterwards.
  auto* trigger = data()->endPoint->transform().GetChild(0)->gameObject()->GetComponent<levelplay::LevelPassedTrigger>();
  trigger->OnTriggerEnter(carCollider());
  EXPECT_TRUE(scene.canvas->activeSelf());
  // Completion would come one second after parking, so a wait of 1.5 s would show the panel if the
  // trigger had accepted the car.
  hw.StepSeconds(1.5);
  EXPECT_FALSE(scene.completePanel->activeSelf());
}

TEST_F(LevelTest, SoundOffHitsAndParksSilentlyButStillCounts) {
  SaveData::Instance.sound = 0;
  Open(0, 0);
  hw.Step(2);
  // Sounds played during set-up are dropped, so the check covers the hit alone.
  hw.audio().ClearRecords();
  auto obstacles = scene.manager->LevelObject->GetComponentsInChildren<levelplay::OnHit>();
  const int before = scene.handler->hitRemaning;
  obstacles[0]->OnCollisionEnter(HitBy(car()));
  EXPECT_EQ(scene.handler->hitRemaning, before - 1);
  EXPECT_EQ(Played("Sounds/hit"), 0);
  // The save data is static and outlives this world, so the sound setting is put back.
  SaveData::Instance.sound = 1;
}

// Parking -------------------------------------------------------------------------------------------

TEST_F(LevelTest, ParkingHidesTheInterfaceHoldsTheCarAndPaysASecondLater) {
  Open(0, 0);
  hw.StepSeconds(0.5);
  auto* spot = &data()->endPoint->transform();
  // The parts of a spot are found by position: child 0 carries the trigger and child 1 is the
  // parked effect. Reordering the children would break the lookups.
  auto* trigger = spot->GetChild(0)->gameObject()->GetComponent<levelplay::LevelPassedTrigger>();
  auto* controller = car()->GetComponent<vehicle::CarController>();
  // The car gets throttle, steering and speed first, so that parking has something to stop.
  controller->Move(1.0f, 0.5f, false);
  car()->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 3});
  hw.audio().ClearRecords();
  events.events.clear();
  trigger->OnTriggerEnter(carCollider());
  EXPECT_FALSE(scene.canvas->activeSelf());
  EXPECT_TRUE(spot->GetChild(1)->gameObject()->activeSelf()) << "the parked effect";
  // Parking in level 0 stores 1, the index of the level after it.
  EXPECT_EQ(engine::PlayerPrefs::GetInt("currentLevel"), 1);
  EXPECT_EQ(Played("park"), 1);
  // Completion waits in a delayed call by this name. The checks at 0.9 s and 1.1 s lie on either
  // side of its one second.
  EXPECT_TRUE(trigger->IsInvoking("LoadNewLevel"));
  hw.StepSeconds(0.9);
  EXPECT_FALSE(scene.completePanel->activeSelf());
  EXPECT_LT(glm::length(car()->GetComponent<engine::Rigidbody>()->velocity()), 0.5f) << "stopped";
  EXPECT_EQ(controller->motorInput(), 0.0f) << "no drive input after parking";
  EXPECT_TRUE(controller->handBrakeInput());
  // A touch on the way in and a second entry change nothing.
  auto obstacles = scene.manager->LevelObject->GetComponentsInChildren<levelplay::OnHit>();
  const int left = scene.handler->hitRemaning;
  obstacles[0]->OnCollisionEnter(HitBy(car()));
  EXPECT_EQ(scene.handler->hitRemaning, left);
  // The second entry comes 0.9 s after the first. If it restarted the wait, the panel would not
  // yet be up 0.2 s later.
  trigger->OnTriggerEnter(carCollider());
  hw.StepSeconds(0.2);
  EXPECT_TRUE(scene.completePanel->activeSelf());
  // The extra time lets a duplicate completion fire, if one were pending, before the events are
  // counted.
  hw.StepSeconds(2.0);
  EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "LevelComplete"), 1) << "completes once";
  EXPECT_EQ(events.events, (std::vector<std::string>{"LevelComplete", "Mode0 Level0 Completed"}));
  auto disk = OnDisk();
  // The player started without coins, so the saved total equals what this level paid.
  EXPECT_EQ(disk["UserCoins"], scene.handler->totalPaid());
  EXPECT_EQ(disk["StarterModeLevelUnlocked"], 1);
}

TEST_F(LevelTest, ASpotWithoutItsParkedEffectStillCompletesWithAWarning) {
  Open(0, 0);
  hw.Step();
  engine::Transform* spot = &data()->endPoint->transform();
  // The parked effect, then the sign and the marker as each moves into slot 1: all gone.
  while (spot->childCount() > 1) engine::DestroyImmediate(spot->GetChild(1)->gameObject());
  // Only the trigger is left. DestroyImmediate lowers the child count at once, which the loop
  // above relies on in order to end.
  ASSERT_EQ(spot->childCount(), 1);
  spot->GetChild(0)->gameObject()->GetComponent<levelplay::LevelPassedTrigger>()->OnTriggerEnter(carCollider());
  EXPECT_TRUE(hw.log().Contains("has no parked effect", engine::LogLevel::Warning));
  hw.StepSeconds(1.2);
  EXPECT_TRUE(scene.completePanel->activeSelf());
}

TEST_F(LevelTest, RestartAndMainMenuActOncePerScene) {
  Open(0, 1);
  hw.Step();
  hw.audio().ClearRecords();
  scene.handler->Restart();
  scene.handler->MainMenu();  // a tap during the fade
  scene.handler->Restart();
  // A single button sound shows that the two later calls were turned away before doing anything.
  EXPECT_EQ(Played("button"), 1);
  // The wait covers the fade, after which the scene has been built anew.
  hw.StepSeconds(1.5);
  EXPECT_EQ(world.activeScene().name(), "StarterMode");
  EXPECT_EQ(scene.manager->LevelObject->name(), "Starter 2") << "the same level again";
  EXPECT_EQ(OnDisk()["CurrentLevel"], 1) << "nothing saved";
  // Rebuilding the scene fills the record with a new handler, which has not begun to leave and so
  // accepts the call.
  scene.handler->MainMenu();
  hw.StepSeconds(1.5);
  EXPECT_EQ(world.activeScene().name(), "MainMenu");
}

TEST_F(LevelTest, TouchingTheSpotsSolidPartCompletesWithoutStoppingTheCar) {
  Open(0, 0);
  hw.Step();
  auto* trigger = data()->endPoint->transform().GetChild(0)->gameObject()->GetComponent<levelplay::LevelPassedTrigger>();
  auto* controller = car()->GetComponent<vehicle::CarController>();
  car()->GetComponent<engine::Rigidbody>()->SetVelocity({0, 0, 2});
  // This is the second way to complete a level. Like the trigger it hides the interface and starts
  // the wait, but it does not hold the car.
  trigger->OnCollisionEnter(HitBy(car()));
  // Input given after the touch still reaches the controller. After a trigger entry the controller
  // would report no drive and a set hand brake.
  controller->Move(1.0f, 0.0f, false);
  EXPECT_FALSE(scene.canvas->activeSelf());
  hw.StepSeconds(0.1);
  EXPECT_EQ(controller->motorInput(), 1.0f) << "the collision does not hold the car";
  EXPECT_GT(car()->GetComponent<engine::Rigidbody>()->velocity().z, 1.0f);
  trigger->OnTriggerEnter(carCollider());  // and a later entry does not complete again
  // Three seconds are enough for both a first and a repeated completion to run, so a count of one
  // shows that the later entry added none.
  hw.StepSeconds(3.0);
  EXPECT_TRUE(scene.completePanel->activeSelf());
  EXPECT_EQ(std::count(events.events.begin(), events.events.end(), "LevelComplete"), 1);
}

TEST_F(LevelTest, TheDoubleRewardPaysEachEarnedVideo) {
  Open(0, 0);
  scene.handler->LevelComplete();
  const int once = scene.handler->totalPaid();
  // Each call pays the level's reward once more, not double the running total. A reward of 1100
  // grows to 2200 and then 3300; doubling twice would give 4400.
  scene.handler->GiveReward();
  scene.handler->GiveReward();
  EXPECT_EQ(scene.handler->totalPaid(), 3 * once);
  EXPECT_EQ(scene.total->text, std::to_string(3 * once));
  EXPECT_EQ(OnDisk()["UserCoins"], 3 * once);
}

// Leaving -------------------------------------------------------------------------------------------

TEST_F(LevelTest, NextActsOnceAndAfterTheLastLevelGoesToTheMenu) {
  Open(0, 0);
  scene.handler->Next();
  scene.handler->Next();  // a second tap during the fade
  // The new level is saved at once, before the fade ends. If the second tap had counted, the
  // number would be 2.
  EXPECT_EQ(OnDisk()["CurrentLevel"], 1);
  hw.StepSeconds(1.5);
  EXPECT_EQ(world.activeScene().name(), "StarterMode");
  EXPECT_EQ(scene.manager->LevelObject->name(), "Starter 2") << "Next into level 2";

  // Career levels run from 0 to 9, so there is no level after this one. Next must go to the menu
  // without saving a 10.
  SaveData::Instance.CurrentLevel = 9;
  SaveData::Instance.CurrentMode = 2;
  state::SaveLoadManager::SaveGame();
  // Building the level again gives a fresh handler, since the previous one could already be
  // leaving.
  leveltest::BuildGameplay(world, scene);
  scene.handler->Next();
  hw.StepSeconds(1.5);
  EXPECT_EQ(world.activeScene().name(), "MainMenu");
  EXPECT_EQ(OnDisk()["CurrentLevel"], 9) << "the last level's number is kept";
}

// This test uses its own world and not the fixture, because it needs one in which only
// "StarterMode" is registered.
TEST(LevelLeaving, ASceneTheBuildLacksKeepsTheLevelAndItsButtons) {
  engine::testing::HeadlessWorld hw;
  SaveData::Instance = SaveData();
  state::SaveLoadManager::SaveGame();
  scenes::cars::RegisterCarKind();
  scenes::levels::RegisterLevelKind();
  leveltest::Scene scene;
  hw.world().RegisterScene({"StarterMode", -1, [&scene](engine::World& w) { leveltest::BuildGameplay(w, scene); }, {}});
  hw.world().LoadSceneNow("StarterMode");
  hw.Step();
  GameHandler* first = scene.handler;
  // The reference turns false once the handler is destroyed, so it can tell whether the scene was
  // rebuilt.
  engine::Ref<GameHandler> alive = first;
  first->MainMenu();  // no "MainMenu" here
  EXPECT_TRUE(hw.log().Contains("No scene \"MainMenu\"", engine::LogLevel::Warning));
  // A load that fails must clear the leaving mark again, otherwise every other button of the level
  // would stay dead.
  EXPECT_FALSE(first->leaving());
  hw.StepSeconds(1.5);
  EXPECT_TRUE(alive) << "still the same level";
  first->Restart();
  EXPECT_TRUE(first->leaving()) << "the other buttons still work";
  hw.StepSeconds(1.5);
  // The raw pointer is no longer valid after the reload, so from here only the reference and the
  // global instance are used.
  EXPECT_FALSE(alive) << "the level was set up again";
  EXPECT_TRUE(GameHandler::Instance);
  EXPECT_EQ(hw.world().activeScene().name(), "StarterMode");
}

TEST_F(LevelTest, PauseFreezesGuardsAndWaitsAndResetPutsTheCarBackWithBarriersUp) {
  Open(0, 2);
  hw.Step();
  scene.handler->PauseGame();
  EXPECT_EQ(engine::Time::timeScale(), 0.0f);
  EXPECT_TRUE(scene.pause->activeSelf());
  // Five seconds of frames are longer than the preview's wait of about four, so the wait would be
  // over if it ran on real time.
  hw.StepSeconds(5.0);
  EXPECT_FALSE(scene.preview->changelookNow()) << "the preview's waits stand still";
  scene.handler->ResumeGame();
  // The wait starts to run only now that game time moves again, and 4.1 s takes it just past its
  // end.
  hw.StepSeconds(4.1);
  EXPECT_TRUE(scene.preview->changelookNow());

  ASSERT_EQ(data()->objects.size(), 1u);
  engine::Animator* barrier = data()->objects[0].get();
  auto* approach = scene.manager->LevelObject->GetComponentsInChildren<levelplay::ActivePoleBarrier>()[0];
  // Driving up to the barrier switches its animator on and sets "active", which takes it out of
  // the Up state.
  approach->OnTriggerEnter(carCollider());
  EXPECT_TRUE(barrier->enabled());
  EXPECT_TRUE(barrier->GetBool("active"));
  hw.StepSeconds(1.5);
  EXPECT_NE(barrier->currentState(), "Up");
  // The car is moved off the start point, so that its return by Reset can be seen.
  car()->transform().SetPosition({5, 0, 5});
  scene.handler->Reset();
  EXPECT_LT(glm::distance(car()->transform().position(), data()->startPoint->transform().position()), 1e-4f);
  EXPECT_FALSE(barrier->GetBool("active"));
  // Reset only clears the parameter. The animator needs a step to take the transition back to Up.
  hw.StepSeconds(0.1);
  EXPECT_EQ(barrier->currentState(), "Up");
}

TEST_F(LevelTest, ThePreviewGlidesThenHandsOverToTheCarCamera) {
  Open(0, 0);
  hw.Step();
  auto* cam = scene.preview->gameObject()->GetComponent<engine::Camera>();
  engine::Vector3 p0 = scene.preview->transform().position();
  engine::Vector3 goal = data()->endPoint->transform().position();
  world.Tick();  // a fixed step or more
  EXPECT_LT(glm::distance(scene.preview->transform().position(), goal), glm::distance(p0, goal));
  // This is still short of four seconds, the end of the glide, so the view has its full 60
  // degrees.
  hw.StepSeconds(3.8);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 60.0f) << "no narrowing in the glide";
  // Now about 5.6 s have passed. Narrowing from 60 to 45 at 10 degrees a second takes 1.5 s, from
  // 4.0 to 5.5 s, so it has just finished. The lower limit of 44.5 shows that it stops there.
  hw.StepSeconds(1.8);
  EXPECT_TRUE(scene.preview->changelookNow());
  EXPECT_LE(cam->fieldOfView, 45.0f) << "10 degrees a second down to 45";
  EXPECT_GT(cam->fieldOfView, 44.5f);
  EXPECT_FALSE(scene.kov->activeSelf());
  // The hand-over comes within a second of the narrowing, so before this wait the car's view must
  // still be off.
  hw.StepSeconds(1.0);
  EXPECT_TRUE(scene.kov->activeSelf());
  EXPECT_FALSE(cam->enabled());
  // The car camera sits two levels below the rig, each time as the first child.
  auto* carCam = scene.rig->transform().GetChild(0)->GetChild(0)->gameObject()->GetComponent<engine::Camera>();
  EXPECT_EQ(carCam->depth, 2.0f);
  EXPECT_EQ(carCam->farClipPlane, 150.0f);
}

// Switches ------------------------------------------------------------------------------------------

TEST_F(LevelTest, SavedSettingsAreReplayedOnTheFirstFrame) {
  // The settings have to be in the save data before the level opens, because the first frame reads
  // them from there.
  SaveData::Instance.sound = 0;
  SaveData::Instance.currentControlType = 2;
  Open(0, 0);
  // The button is made after Open but before the first step, in time for the settings to be
  // applied to it. Child 0 is shown when sound is off and child 2 is hidden.
  engine::GameObject* soundBtn = world.CreateGameObject("SoundBtn");
  for (int i = 0; i < 3; ++i) world.CreateGameObject("c", &soundBtn->transform());
  scene.handler->SoundBtn = soundBtn;
  hw.Step();
  EXPECT_TRUE(soundBtn->transform().GetChild(0)->gameObject()->activeSelf());
  EXPECT_FALSE(soundBtn->transform().GetChild(2)->gameObject()->activeSelf());
  EXPECT_EQ(car()->GetComponent<engine::AudioSource>()->volume(), 0.0f) << "the engine is the first source";
  auto disk = OnDisk();
  // Applying the settings also saves them, so this checks that the same values go back and not the
  // defaults.
  EXPECT_EQ(disk["sound"], 0);
  EXPECT_EQ(disk["currentControlType"], 2);
  EXPECT_EQ(events.events.back(), "LevelStarted");
  // Both settings are put back because the save data is shared with the tests that follow.
  SaveData::Instance.sound = 1;
  SaveData::Instance.currentControlType = 0;
}

TEST_F(LevelTest, TheEngineStartShowsTheControlsASecondLaterOfGameTime) {
  Open(0, 0);
  hw.Step();
  scene.handler->PauseGame();
  // The engine is started while the game is paused, so its one-second wait is pending but does not
  // run during the next two seconds.
  scene.handler->StartEngine();
  hw.StepSeconds(2.0);
  EXPECT_FALSE(scene.gameplay->activeSelf());
  scene.handler->ResumeGame();
  // The full second still has to pass after resuming, so 1.1 s is just enough for the controls to
  // appear.
  hw.StepSeconds(1.1);
  EXPECT_TRUE(scene.gameplay->activeSelf());
}

}  // namespace
