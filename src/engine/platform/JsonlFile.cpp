/*
 * Keeps an append-only file of JSON lines and makes the id that marks one run. Append builds the
 * text, then under the mutex opens the file if needed, writes and flushes. After a failed write it
 * closes the file, so the next call starts again from the open. One flag, shared by failure and
 * recovery, limits the log to one message per change.
 */
#include "engine/platform/JsonlFile.h"

#include <cstdio>
#include <exception>
#include <random>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/log/Log.h"

namespace engine {

const std::string& PlatformSessionId() {
    static const std::string id = [] {
        std::uint64_t bits = 0;
        try {
            std::random_device device;
            bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (const std::exception&) {
            // No entropy source: the clock still tells runs apart.
            bits = static_cast<std::uint64_t>(
                       std::chrono::system_clock::now().time_since_epoch().count()) *
                   0x9E3779B97F4A7C15ull;
        }
        // Room for 16 digits and the terminating zero; the format pads small values with zeros, so
        // the length is fixed.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
        return std::string(text);
    }();
    return id;
}

JsonlFile::JsonlFile(std::filesystem::path file, std::string logTag)
    : file_(std::move(file)), tag_(std::move(logTag)) {}

// Call with mutex_ held, which guards the flag.
void JsonlFile::ReportFailure(const std::string& what) {
    if (failureLogged_) return;
    failureLogged_ = true;
    Log(tag_ + ": " + what + "; events are not saved");
}

bool JsonlFile::OpenLocked() {
    if (out_.is_open()) return true;
    std::error_code ec;
    // An error here needs no report of its own: if the folder is missing, the open below fails and
    // reports it.
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);

    // Does an earlier run's last line lack its line break (a crash or a full disk mid-line)?
    bool needBreak = false;
    {
        std::ifstream in(file_, std::ios::binary);
        if (in) {
            in.seekg(0, std::ios::end);
            if (in.tellg() > 0) {
                in.seekg(-1, std::ios::end);
                needBreak = in.get() != '\n';
            }
        }
    }
    out_.open(file_, std::ios::binary | std::ios::app);
    if (!out_.is_open()) {
        ReportFailure("cannot open " + file_.string() + " for writing");
        return false;
    }
    if (needBreak) out_.put('\n');
    // Not "writing again" yet: on a full disk the open succeeds and the write fails.
    return true;
}

bool JsonlFile::Open() {
    std::lock_guard lock(mutex_);
    return OpenLocked();
}

bool JsonlFile::Append(const nlohmann::ordered_json& object) {
    // Built before locking to keep the lock short. Indent -1 gives a single line, and line breaks
    // inside texts are escaped.
    std::string line =
        object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    line += '\n';
    std::lock_guard lock(mutex_);
    if (!OpenLocked()) return false;
    out_.write(line.data(), static_cast<std::streamsize>(line.size()));
    out_.flush();
    if (!out_) {
        ReportFailure("cannot write to " + file_.string());
        // The next Append then reopens the file, and OpenLocked first ends a line that was cut off
        // halfway.
        out_.close();
        out_.clear();
        return false;
    }
    if (failureLogged_) {
        Log(tag_ + ": writing to " + file_.string() + " again");
        failureLogged_ = false;
    }
    return true;
}

}  // namespace engine
