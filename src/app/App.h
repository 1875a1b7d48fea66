#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

/// Runs the game with the given command-line arguments (without the program name).
/// Returns the process exit status: 0 fine, 1 a start-up failure, 2 a bad command line.
int Run(const std::vector<std::string>& args);

/// The folder with the game's shipped data: $POPFILL_ASSETS; else the configured data folder
/// found relative to the binary's own folder (an install moved elsewhere), or <exe>/assets
/// (the build tree's link to the source data); else the configured data folder's full path.
std::filesystem::path FindAssetsDir();

/// The folder with the translations (<dir>/<language>/LC_MESSAGES/popfill.mo): the configured
/// locale folder found relative to the binary's own folder, or <exe>/locale (the build tree's
/// catalogues), whichever holds a catalogue of the game; else the configured full path.
std::filesystem::path FindLocaleDir();

}  // namespace app
