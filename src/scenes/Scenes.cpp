#include "scenes/Scenes.h"

#include "platform/engine/Engine.h"

namespace scenes {
namespace {

// Stands in until the game's own scenes exist: one object, so a run has something to tick.
void BuildPlaceholder(engine::World& world) { world.CreateGameObject("Placeholder"); }

}  // namespace

void RegisterAll(engine::World& world) {
  world.RegisterScene({"Placeholder", 0, BuildPlaceholder, {}});
}

std::string DefaultScene() { return "Placeholder"; }

}  // namespace scenes
