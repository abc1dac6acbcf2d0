#include "scenes/Scenes.h"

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
  world.RegisterScene({kBootScene, 0, [firstScene](engine::World& w) { BuildBoot(w, firstScene); }, {}});
  world.RegisterScene({kDemoScene, 99, [](engine::World& w) { BuildDemoScene(w); }, {}});
  cars::RegisterCarKind();
  levels::RegisterLevelKind();
  world.RegisterScene({kTestDriveScene, -1, BuildTestDrive, {"Cars/Car1"}});
  RegisterModeScenes(world);
}

std::string DefaultScene() { return kTestDriveScene; }

std::vector<std::string> SceneNames() {
  std::vector<std::string> names{kTestDriveScene, kDemoScene};
  for (int mode = 0; mode < 3; ++mode) names.emplace_back(levelplay::ModeScene(mode));
  return names;
}

}  // namespace scenes
