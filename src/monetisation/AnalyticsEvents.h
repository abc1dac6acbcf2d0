#pragma once
/// Every analytics design event the game sends, spelt as the dashboards expect them. Senders
/// pass these to analytics::Analytics::NewDesignEvent and build no identifier themselves.
#include <cstdint>
#include <string>
#include <string_view>

namespace monetisation::AnalyticsEvents {

/// The player accepted the privacy notice in the main menu.
inline constexpr std::string_view ConcentAccepted = "ConcentAccepted";
/// The game flow controller's first frame in a level.
inline constexpr std::string_view LevelStarted = "LevelStarted";
/// The level was failed (no per-mode identifier goes with it).
inline constexpr std::string_view LevelFailed = "LevelFailed";
/// The level was completed; ModeLevelCompleted follows it.
inline constexpr std::string_view LevelComplete = "LevelComplete";

/// "Mode<m> Level<l> Started": the level set-up ran, with the save record's CurrentMode and
/// zero-based CurrentLevel.
std::string ModeLevelStarted(int32_t mode, int32_t level);
/// "Mode<m> Level<l> Completed": sent right after LevelComplete.
std::string ModeLevelCompleted(int32_t mode, int32_t level);

}  // namespace monetisation::AnalyticsEvents
