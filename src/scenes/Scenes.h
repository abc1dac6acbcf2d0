#pragma once
/// Every scene the game can load, by name and build index.
#include <string>

namespace engine {
class World;
}

namespace scenes {

/// Registers all scenes with the world.
void RegisterAll(engine::World& world);
/// The scene the game opens when no --scene is given.
std::string DefaultScene();

}  // namespace scenes
