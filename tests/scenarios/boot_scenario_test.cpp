// The boot scene: the long-lived services start once and outlive every later scene.
#include <gtest/gtest.h>

#include "audio/SoundManager.h"
#include "monetisation/AdsManager.h"
#include "platform/engine/testing/HeadlessWorld.h"
#include "scenes/Boot.h"
#include "scenes/Scenes.h"

namespace {

TEST(Boot, StartsTheServicesOnceThenOpensTheFirstScene) {
  engine::testing::HeadlessWorld hw;
  engine::World& world = hw.world();
  scenes::RegisterAll(world, "Demo");
  world.LoadSceneNow(scenes::kBootScene);
  hw.Step();
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), "Demo");
  engine::Ref<monetisation::AdsManager> ads = monetisation::AdsManager::Instance;
  engine::Ref<audio::SoundManager> sound = audio::SoundManager::Instance;
  ASSERT_TRUE(ads);
  ASSERT_TRUE(sound);
  EXPECT_TRUE(world.IsKeptAcrossLoads(ads->gameObject()));

  // The demo scene asks for an ad service too, and gets the running one; so does a reload.
  engine::SceneManager::LoadScene(scenes::DefaultScene());
  hw.Step();
  engine::SceneManager::LoadScene("Demo");
  hw.Step();
  EXPECT_EQ(monetisation::AdsManager::Instance, ads);
  EXPECT_EQ(audio::SoundManager::Instance, sound);
  EXPECT_EQ(world.FindObjectsOfType<monetisation::AdsManager>().size(), 1u);
  hw.StepSeconds(2.0);  // the ad service's start-up schedule runs in any scene
  EXPECT_TRUE(ads);
}

TEST(Boot, BootingIntoTheBootSceneOpensTheDefaultScene) {
  engine::testing::HeadlessWorld hw;
  scenes::RegisterAll(hw.world(), scenes::kBootScene);
  hw.world().LoadSceneNow(scenes::kBootScene);
  hw.Step(2);
  EXPECT_EQ(engine::SceneManager::GetActiveSceneName(), scenes::DefaultScene());
}

}  // namespace
