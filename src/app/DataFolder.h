#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// The folder that holds the user data folders under the XDG rules: `xdgDataHome` when it is
/// an absolute path, otherwise `<home>/.local/share` (an empty or relative XDG_DATA_HOME is
/// ignored, as the XDG base directory rules ask). Nothing when neither is usable.
std::optional<std::filesystem::path> XdgDataHome(const char* xdgDataHome, const char* home);

/// Where this run keeps its saves, settings and logs, and what to log about it once the log
/// file is open (the move of an old folder happens before there is a log to write to).
struct DataFolder {
    std::filesystem::path path;
    std::vector<std::string> notes;
};

/// Earlier versions kept the data in `<user data folder>/popfill/popfill/`; `old` is that
/// folder and `current` its parent, the folder used from now on. When `old` exists and
/// `current` has no saves yet, every file of `old` is copied into `current` under a temporary
/// name, compared byte for byte and flushed to disk, then renamed into place (the database
/// last, so an interrupted move is retried on the next start) before `old` is removed.
/// Anything in the way (a name both folders hold with different contents, something in `old`
/// that is not a plain file, a failed copy) undoes the copies and returns `old` as the folder
/// to play from, untouched, with a note that says why. When `current` already has saves,
/// `old` is left alone.
DataFolder MoveOldDataFolder(const std::filesystem::path& current,
                             const std::filesystem::path& old);

/// The data folder for this run, created when missing: `dataDir` when given (--data-dir),
/// otherwise the user data folder (`$XDG_DATA_HOME/popfill`, by default
/// `~/.local/share/popfill`, or the platform's own on Windows, macOS and in the browser),
/// after moving an old `popfill/popfill/` folder into it. Nothing, with `error` set, when no
/// folder can be used.
std::optional<DataFolder> ResolveDataFolder(const std::optional<std::filesystem::path>& dataDir,
                                            std::string& error);

}  // namespace app
