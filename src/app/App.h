#pragma once
/// The game's start-up: data directory, backends, scenes, and the frame loop.
#include <filesystem>
#include <optional>

#include "app/CommandLine.h"

namespace app {

/// --data-dir, else $PARKING_DATA_DIR, else $XDG_DATA_HOME/parking, else ~/.local/share/parking.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& fromCommandLine);

/// $PARKING_ASSETS_DIR, else the source tree's assets/ (empty: the World's own default). The
/// game and its tools find the shipped data through this one function.
std::filesystem::path ResolveAssetsDir();

/// Runs the game; returns the process exit code.
int Run(const Options& options);

}  // namespace app
