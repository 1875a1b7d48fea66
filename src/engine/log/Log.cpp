/*
 * Stamps each line with the UTC time and hands it to standard error, the log file and the sink, in
 * that order, skipping those that are off. One process-wide state holds these targets, and its
 * mutex is held for the whole delivery, so lines from several threads do not mix. The size limit
 * is checked before a line is written, and a full file is rotated first. The Logger setters change
 * the same state under the same mutex.
 */
#include "engine/log/Log.h"

#include <fstream>
#include <iostream>
#include <mutex>
#include <system_error>

#include "engine/log/UtcTime.h"

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::ofstream file;
    std::filesystem::path path;
    std::uintmax_t maxBytes = Logger::kMaxFileBytes;
    std::uintmax_t fileBytes = 0;  // what the open file holds, counted as it is written
    bool rotationFailed = false;   // tried once per SetFile; a failure would repeat every line
    std::function<void(std::string_view)> sink;
    bool echo = true;
};

// Built on first use, which C++ makes thread-safe, so even a static initialiser elsewhere can log.
LogState& State() {
    static LogState state;
    return state;
}

/// Moves the full file to `<file>.1` and starts an empty one. A failed rename keeps the old
/// file growing rather than losing lines, and says so once in both places.
void Rotate(LogState& s, const std::string& stamp) {
    // Closed before the rename, since some platforms refuse to rename an open file.
    s.file.close();
    std::filesystem::path previous = s.path;
    previous += ".1";
    std::error_code ec;
    std::filesystem::rename(s.path, previous, ec);
    std::string note;
    if (ec) {
        s.rotationFailed = true;
        // Append mode keeps the old lines; fileBytes stays as it was because the contents did not
        // change.
        s.file.open(s.path, std::ios::binary | std::ios::app);
        note = stamp + " log: cannot rename " + s.path.string() + " to " + previous.string() +
               ": " + ec.message() + "; the log file keeps growing\n";
    } else {
        s.file.open(s.path, std::ios::binary | std::ios::trunc);
        s.fileBytes = 0;
    }
    if (!s.file.is_open())
        note +=
            stamp + " log: cannot reopen " + s.path.string() + "; logging to standard error only\n";
    if (note.empty()) return;
    // Written directly and not through Log, which would lock the mutex the caller already holds.
    // This ignores the echo setting.
    std::cerr << note << std::flush;
    if (s.file.is_open()) {
        s.file << note << std::flush;
        s.fileBytes += note.size();
    }
}

void WriteToFile(LogState& s, const std::string& line, const std::string& stamp) {
    // An empty file is never rotated, so a single line longer than maxBytes is still written. With
    // maxBytes 100 and 80 bytes held, a 20-byte line fits and a 21-byte line rotates first.
    if (s.fileBytes > 0 && s.fileBytes + line.size() > s.maxBytes && !s.rotationFailed)
        Rotate(s, stamp);
    // Rotate may have failed to reopen the file.
    if (!s.file.is_open()) return;
    s.file.write(line.data(), static_cast<std::streamsize>(line.size()));
    s.file.flush();
    s.fileBytes += line.size();
}

}  // namespace

void Log(std::string_view text) {
    const std::string stamp = IsoUtcNow();
    std::string line;
    line.reserve(stamp.size() + text.size() + 2);
    line.append(stamp).append(" ").append(text).append("\n");
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.echo) {
        std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
        std::cerr.flush();
    }
    if (s.file.is_open()) WriteToFile(s, line, stamp);
    // Runs with the mutex held, so a sink must not call Log or a Logger setter: std::mutex is not
    // recursive.
    if (s.sink) s.sink(text);
}

bool Logger::SetFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.file.is_open()) s.file.close();
        s.path = file;
        s.maxBytes = maxBytes;
        s.rotationFailed = false;
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        // An existing file's size counts towards the limit; a missing file gives an error and
        // starts at 0.
        s.fileBytes = ec ? 0 : size;
        s.file.open(file, std::ios::binary | std::ios::app);
        if (s.file.is_open()) return true;
    }
    // Logged after the block above has released the mutex, because Log locks it again.
    Log("log: cannot open log file " + file.string() + "; logging to standard error only");
    return false;
}

void Logger::CloseFile() {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
}

void Logger::SetSink(std::function<void(std::string_view)> sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void Logger::SetEchoToStderr(bool echo) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

}  // namespace engine
