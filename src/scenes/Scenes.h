#pragma once
/// Every scene the game can load, by name and build index.
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace scenes {

/// The scene the game opens after the boot scene when no --scene is given.
std::string DefaultScene();

/// The scenes a player may open with --scene (the boot scene is not one of them).
std::vector<std::string> SceneNames();

/// Registers all scenes with the world; the boot scene (build index 0) opens `firstScene`.
void RegisterAll(engine::World& world, const std::string& firstScene = DefaultScene());

}  // namespace scenes
