#pragma once
/// The first scene: it makes the services that live for the whole run (the ad service and the
/// sound manager, each kept across scene loads), then opens the game's first real scene. It is
/// never loaded again.
#include <string>

namespace engine {
class World;
}

namespace scenes {

inline constexpr const char* kBootScene = "Boot";

/// Builds the boot scene; on its first frame it loads `next`.
void BuildBoot(engine::World& world, const std::string& next);
/// The ad service with its loading panel, unless one is already running.
void CreateAdService(engine::World& world);

}  // namespace scenes
