/*
 * Builds the per-mode event names through one shared helper, so both keep the same form: mode 2,
 * level 0 gives "Mode2 Level0 Started" or "Mode2 Level0 Completed".
 */
#include "monetisation/AnalyticsEvents.h"

namespace monetisation::AnalyticsEvents {
namespace {

std::string ModeLevel(int32_t mode, int32_t level, std::string_view what) {
  // Plain decimals: no padding, no separators.
  return "Mode" + std::to_string(mode) + " Level" + std::to_string(level) + " " + std::string(what);
}

}  // namespace

std::string ModeLevelStarted(int32_t mode, int32_t level) { return ModeLevel(mode, level, "Started"); }
std::string ModeLevelCompleted(int32_t mode, int32_t level) { return ModeLevel(mode, level, "Completed"); }

}  // namespace monetisation::AnalyticsEvents
