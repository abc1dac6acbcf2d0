#include "scenes/Scenes.h"

#include "platform/engine/Engine.h"
#include "scenes/DemoScene.h"
#include "scenes/TestDrive.h"
#include "scenes/cars/CarTemplate.h"

namespace scenes {

void RegisterAll(engine::World& world) {
  world.RegisterScene({kDemoScene, 99, [](engine::World& w) { BuildDemoScene(w); }, {}});
  cars::RegisterCarKind();
  world.RegisterScene({kTestDriveScene, -1, BuildTestDrive, {"Cars/Car1"}});
}

std::string DefaultScene() { return kTestDriveScene; }

}  // namespace scenes
