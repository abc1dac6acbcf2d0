#pragma once
/// The gameplay scenes of the three modes: "StarterMode", "ArcadeMode", "CarrerMode". Each holds
/// no level of its own: the controller's LevelManager spawns the saved level and car. The
/// in-level panels join once the UI kit is in; until then the scene drives by keyboard and
/// controller, and the panel fields of GameHandler point at empty placeholder objects.
#include <string>

#include "platform/engine/Engine.h"

namespace scenes {

/// Builds the gameplay scene of `mode` (0 starter, 1 arcade, 2 career).
void BuildModeScene(engine::World& world, int mode);
/// Registers the three mode scenes.
void RegisterModeScenes(engine::World& world);

}  // namespace scenes
