#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

/// Runs the game with the given command-line arguments (without the program name).
/// Returns the process exit status: 0 fine, 1 a start-up failure, 2 a bad command line.
int Run(const std::vector<std::string>& args);

/// The folder with the game's shipped data: $POPFILL_ASSETS, <exe>/assets,
/// <exe>/../share/popfill/assets, or the source tree's assets/ (development builds).
std::filesystem::path FindAssetsDir();

}  // namespace app
