#pragma once
/// The game's start-up: data directory, backends, scenes, and the frame loop.
#include <filesystem>
#include <optional>

#include "app/CommandLine.h"

namespace app {

/// --data-dir, else $PARKING_DATA_DIR, else $XDG_DATA_HOME/parking, else ~/.local/share/parking.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& fromCommandLine);

/// Runs the game; returns the process exit code.
int Run(const Options& options);

}  // namespace app
