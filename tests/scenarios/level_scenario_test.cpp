// A level of the starter mode played headless as a player would: the game boots into
// "StarterMode" with level 1 saved, the preview flies, the player holds the throttle key down the
// straight into the bay, and the level completes: the interface goes, the car stands although the
// key is still held, a second later the reward is paid and saved, the next level is unlocked and
// the events come in order.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "levelplay/LevelPlay.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"
#include "state/SaveData.h"
#include "state/SaveLoadManager.h"

namespace {

TEST(LevelScenario, DrivingTheFirstStarterLevelIntoTheBayCompletesIt) {
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  auto& events = analytics::Analytics::Record();
  state::SaveData::Instance = state::SaveData();
  state::SaveLoadManager::SaveGame();
  scenes::RegisterAll(world, "StarterMode");
  world.LoadSceneNow(scenes::kBootScene);
  hw.StepSeconds(0.5);
  ASSERT_EQ(world.activeScene().name(), "StarterMode");
  levelplay::GameHandler* handler = levelplay::GameHandler::Instance.get();
  ASSERT_NE(handler, nullptr);
  auto* manager = handler->gameObject()->GetComponent<levelplay::LevelManager>();
  ASSERT_TRUE(manager->currentCar);
  EXPECT_EQ(manager->LevelObject->name(), "Starter 1");

  // The preview flight hands over after 6 s.
  hw.StepSeconds(6.5);
  EXPECT_TRUE(world.Find("KOVCanvas") != nullptr) << "the driving interface shows";

  hw.input().KeyDown(engine::KeyCode::W);
  auto* body = manager->currentCar->GetComponent<engine::Rigidbody>();
  for (int i = 0; i < 60 * 20 && !handler->parked(); ++i) hw.Step();
  ASSERT_TRUE(handler->parked()) << "the car reached the bay at z "
                                 << manager->currentCar->transform().position().z;
  EXPECT_EQ(world.Find("Canvas"), nullptr) << "parking hides the interface";
  EXPECT_EQ(handler->hitRemaning, 5) << "a straight drive touches nothing";
  hw.StepSeconds(1.2);
  EXPECT_LT(glm::length(body->velocity()), 0.3f) << "the car stands with the key still held";
  EXPECT_NE(world.Find("LevelCompletePanel"), nullptr);
  hw.input().KeyUp(engine::KeyCode::W);

  std::ifstream in(hw.dataDir() / "SaveFile.json");
  auto disk = nlohmann::json::parse(in);
  EXPECT_GE(disk["UserCoins"].get<int>(), 1100);
  EXPECT_EQ(disk["StarterModeLevelUnlocked"], 1);
  std::vector<std::string> expected{"Mode0 Level0 Started", "LevelStarted", "LevelComplete", "Mode0 Level0 Completed"};
  std::vector<std::string> seen;
  for (const auto& e : events.events)
    if (std::find(expected.begin(), expected.end(), e) != expected.end()) seen.push_back(e);
  EXPECT_EQ(seen, expected);
}

}  // namespace
