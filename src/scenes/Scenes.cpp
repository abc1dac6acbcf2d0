/*
 * Ties scene names and build indexes to the functions that fill them, so that the world can build
 * a scene on request. RegisterAll mostly hands over callbacks, and leaves the car, level and mode
 * scenes to their own modules to register. DefaultScene supplies the scene to open when the caller
 * names none, and SceneNames lists what a player may ask for; a name added there also needs a
 * registration.
 */
#include "scenes/Scenes.h"

#include "audio/GameSounds.h"
#include "audio/SoundManager.h"
#include "frontend/Frontend.h"
#include "garage/Garage.h"
#include "levelplay/LevelPlay.h"
#include "platform/engine/Engine.h"
#include "scenes/Boot.h"
#include "scenes/DemoScene.h"
#include "scenes/ModeScenes.h"
#include "scenes/TestDrive.h"
#include "scenes/cars/CarTemplate.h"
#include "scenes/levels/LevelTemplate.h"

namespace scenes {

void RegisterAll(engine::World& world, const std::string& firstScene) {
  // The name is captured by copy because the callback outlives this call, and the default argument
  // is a temporary.
  world.RegisterScene({kBootScene, -1, [firstScene](engine::World& w) { BuildBoot(w, firstScene); }, {}});
  // The front end in the order a player meets it; the splash holds the long-lived services.
  world.RegisterScene({frontend::kSplashScene, frontend::kSplashIndex,
                       [](engine::World& w) {
                         CreateAdService(w);
                         // A return to the splash keeps a sound manager that already exists
                         // instead of making a second.
                         if (!audio::SoundManager::Instance) audio::CreateGameSoundManager(w);
                         frontend::BuildSplash(w);
                       },
                       {}});
  world.RegisterScene({frontend::kLoadingScene, frontend::kLoadingIndex, frontend::BuildLoading, {}});
  // The menu and, behind it from its first frame, the garage's showroom.
  world.RegisterScene({frontend::kMainMenuScene, frontend::kMainMenuIndex,
                       [](engine::World& w) {
                         frontend::BuildMainMenu(w);
                         garage::BuildGarage(w);
                       },
                       {}});
  world.RegisterScene({kDemoScene, 99, [](engine::World& w) { BuildDemoScene(w); }, {}});
  cars::RegisterCarKind();
  levels::RegisterLevelKind();
  world.RegisterScene({kTestDriveScene, -1, BuildTestDrive, {"Cars/Car1"}});
  RegisterModeScenes(world);
}

std::string DefaultScene() { return frontend::kSplashScene; }

std::vector<std::string> SceneNames() {
  std::vector<std::string> names{frontend::kSplashScene, frontend::kMainMenuScene, kTestDriveScene, kDemoScene};
  for (int mode = 0; mode < 3; ++mode) names.emplace_back(levelplay::ModeScene(mode));
  return names;
}

}  // namespace scenes
