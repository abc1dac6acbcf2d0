#pragma once
/// Every scene the game can load, by name and build index.
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace scenes {

/// The scene the game opens when no --scene or --level is given: the splash.
std::string DefaultScene();

/// The scenes a player may open with --scene (the boot scene is not one of them).
std::vector<std::string> SceneNames();

/// Registers all scenes with the world; the boot scene opens `firstScene`. Build indexes 0, 1
/// and 2 are the splash, loading and main-menu scenes.
void RegisterAll(engine::World& world, const std::string& firstScene = DefaultScene());

}  // namespace scenes
