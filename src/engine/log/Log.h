#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

/// Writes one line to standard error and, once a log file is set, appends it there too. Both
/// get the line after its UTC time and a space ("2026-03-01T09:30:12.345Z level: ..."), so a
/// line copied from a terminal reads as it does in the file. Main thread or any thread; lines
/// are written whole. Never pass secrets.
void Log(std::string_view text);

/// Process-wide log configuration.
class Logger {
public:
    /// A log file that reaches this size is rotated (see SetFile).
    static constexpr std::uintmax_t kMaxFileBytes = 1024 * 1024;

    /// Appends every later line to `file` (created if missing). A line that would take the file
    /// past `maxBytes` first renames it to `<file>.1`, replacing an older one, and starts a new
    /// `file`; so the two together never hold much more than twice `maxBytes`. Returns false,
    /// and logs why, when the file cannot be opened; logging to standard error goes on.
    static bool SetFile(const std::filesystem::path& file, std::uintmax_t maxBytes = kMaxFileBytes);
    /// Stops writing to the log file.
    static void CloseFile();
    /// Sends every line to `sink` as well, as passed to Log (without the time), so tests can
    /// compare whole lines; empty to remove.
    static void SetSink(std::function<void(std::string_view)> sink);
    /// When false, lines are not written to standard error (the file and sink still get them).
    static void SetEchoToStderr(bool echo);
};

}  // namespace engine
