#include "engine/log/Log.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::ofstream file;
    std::function<void(std::string_view)> sink;
    bool echo = true;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log(std::string_view text) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    if (s.echo) {
        std::cerr.write(text.data(), static_cast<std::streamsize>(text.size()));
        std::cerr.put('\n');
        std::cerr.flush();
    }
    if (s.file.is_open()) {
        s.file.write(text.data(), static_cast<std::streamsize>(text.size()));
        s.file.put('\n');
        s.file.flush();
    }
    if (s.sink) s.sink(text);
}

bool Logger::SetFile(const std::filesystem::path& file) {
    {
        LogState& s = State();
        std::lock_guard lock(s.mutex);
        if (s.file.is_open()) s.file.close();
        s.file.open(file, std::ios::app);
        if (s.file.is_open()) return true;
    }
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
