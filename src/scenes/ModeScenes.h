#pragma once
/// The gameplay scenes of the three modes: "StarterMode", "ArcadeMode", "CarrerMode". Each holds
/// no level of its own: the controller's LevelManager spawns the saved level and car. The
/// interface is built with the UI kit: "Canvas" (pause, hits left, and "KOVCanvas" with the engine
/// start, the switches and "Gameplaypanel", the driving controls; the pause, failed and skip
/// panels) and, outside it, "LevelCompleteCanvas" with the complete panel and "ParkingSprite".
#include <string>

#include "platform/engine/Engine.h"

namespace scenes {

/// Builds the gameplay scene of `mode` (0 starter, 1 arcade, 2 career).
void BuildModeScene(engine::World& world, int mode);
/// Builds the tutorial: a starter-mode scene that plays "Levels/Tutorial/Level1", whose parking
/// spot shows a PARK button instead of completing, and a passed panel back to the menu.
void BuildTutorialScene(engine::World& world);
/// Registers the three mode scenes and the tutorial.
void RegisterModeScenes(engine::World& world);

}  // namespace scenes
