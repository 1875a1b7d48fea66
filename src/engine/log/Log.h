#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// Writes one line to standard error and, once a log file is set, appends it there too.
/// Main thread or any thread; lines are written whole. Never pass secrets.
void Log(std::string_view text);

/// Process-wide log configuration.
class Logger {
public:
    /// Appends every later line to `file` (created if missing). Returns false, and logs why,
    /// when the file cannot be opened; logging to standard error goes on.
    static bool SetFile(const std::filesystem::path& file);
    /// Stops writing to the log file.
    static void CloseFile();
    /// Sends every line to `sink` as well (tests capture lines with it); empty to remove.
    static void SetSink(std::function<void(std::string_view)> sink);
    /// When false, lines are not written to standard error (the file and sink still get them).
    static void SetEchoToStderr(bool echo);
};

}  // namespace engine
